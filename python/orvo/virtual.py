"""The virtual simulator `orvo-sim` in a private directory, for tests, demos and
examples without hardware:

    with orvo.virtual.VirtualDevice(fast=True) as device, device.simulator() as sim:
        sim.play("sine", frequency_hz=10)

The program is found through ORVO_SIM (a path), then the source tree's build
directory, then PATH."""
import os
import re
import selectors
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from .simulator import Simulator

SIM_VARIABLE = "ORVO_SIM"
START_TIMEOUT_S = 10.0
STOP_TIMEOUT_S = 10.0
POLL_S = 0.01


def _counts(stats_text):
    """{"requests": n, "batches": n, "late": n, "underruns": n, "samples": n, ...}
    from the figures orvo-sim --stats prints when it ends."""
    counts = {}
    for name, value in re.findall(r"([a-z]+(?: [a-z]+)?) (\d+)", stats_text.split("\n", 1)[0]):
        counts[name.replace(" ", "_")] = int(value)
    return counts


class VirtualDeviceError(RuntimeError):
    """orvo-sim could not be found or started."""


def find_executable():
    """The orvo-sim program: ORVO_SIM, the build tree, then PATH."""
    tried = []
    explicit = os.environ.get(SIM_VARIABLE)
    if explicit:
        if os.access(explicit, os.X_OK):
            return explicit
        raise VirtualDeviceError(f"{SIM_VARIABLE}={explicit} is not an executable")
    build = Path(__file__).resolve().parents[2] / "build" / "emulator" / "orvo-sim"
    if os.access(build, os.X_OK):
        return str(build)
    tried.append(str(build))
    found = shutil.which("orvo-sim")
    if found:
        return found
    tried.append("orvo-sim on PATH")
    raise VirtualDeviceError(f"orvo-sim was not found; set {SIM_VARIABLE}; tried: " + ", ".join(tried))


class VirtualDevice:
    """orvo-sim running in a fresh temporary directory, with its port, lock
    directory and record file (every sample it played, as CSV)."""

    def __init__(self, port=0, fast=False, executable=None, serial=None):
        self.port = port
        self.fast = fast
        self.serial = serial
        self.executable = executable or find_executable()
        self.directory = None
        self.process = None
        self.stats = None  # after stop(): orvo-sim's counts ("requests", "underruns", ...)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    @property
    def path_format(self):
        return os.path.join(self.directory, "ttyACM%d")

    @property
    def lock_dir(self):
        return os.path.join(self.directory, "lock")

    @property
    def record_path(self):
        return os.path.join(self.directory, "played.csv")

    def start(self):
        self.directory = tempfile.mkdtemp(prefix="orvo-sim-")
        os.mkdir(self.lock_dir)
        command = [self.executable, "--dir", self.directory, "--port", str(self.port), "--record", self.record_path,
                   "--stats"]
        if self.fast:
            command.append("--fast")
        if self.serial:
            command += ["--serial", self.serial]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        published = self._read_published_path()
        if published is None:
            error = self._stop_process()
            self._remove_directory()
            raise VirtualDeviceError(f"orvo-sim did not start: {error}")
        return published

    def _read_published_path(self):
        """The one line orvo-sim prints once its port exists, or None."""
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            if not selector.select(START_TIMEOUT_S):
                return None
        line = self.process.stdout.readline().decode().strip()
        return line or None

    def simulator(self, **options):
        """An orvo.Simulator for this device (not yet open)."""
        return Simulator(port=self.port, path_format=self.path_format, lock_dir=self.lock_dir, **options)

    def played(self):
        """[(main code, dc code)] of every sample the device has played so far."""
        samples = []
        try:
            with open(self.record_path) as record:
                next(record, None)
                for line in record:
                    fields = line.split(",")
                    if len(fields) == 3 and line.endswith("\n"):
                        samples.append((int(fields[1]), int(fields[2])))
        except FileNotFoundError:
            pass
        return samples

    def wait_until(self, condition, timeout_s):
        """Re-checks condition() until it is true; false when timeout_s passes first."""
        deadline = time.monotonic() + timeout_s
        while not condition():
            if time.monotonic() > deadline or self.process.poll() is not None:
                return bool(condition())
            time.sleep(POLL_S)
        return True

    def stop(self):
        if self.process is not None:
            self._stop_process()
        self._remove_directory()

    def _stop_process(self):
        process, self.process = self.process, None
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            _, error = process.communicate(timeout=STOP_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            process.kill()
            _, error = process.communicate()
        text = error.decode(errors="replace").strip()
        self.stats = _counts(text)
        return text

    def _remove_directory(self):
        if self.directory is not None:
            shutil.rmtree(self.directory, ignore_errors=True)
            self.directory = None
