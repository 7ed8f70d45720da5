"""The simulator as a Python object: connect, play with parameters, record."""
import atexit
import collections
import ctypes
import os
import threading
import time

from . import _callbacks, _library
from . import capture as _capture
from .errors import NoDeviceError, RangeError, StateError, check
from .files import is_single_channel, utf8_path, wide_path
from .functions import Function, to_function
from .parameters import PARAMETERS, apply_parameters, read_parameter
from .recording import SAMPLE_RATE, Recording, doubles_from, double_buffer, filled_length, sentinel_buffer

ModelInfo = collections.namedtuple("ModelInfo", "code hex_code serial_prefix serial_number")
HardwareInfo = collections.namedtuple("HardwareInfo", "info0 info1 info2 info3 info4")

CHANNEL_COUNT = 4
RECORD_POLL_S = 0.01          # how often record() looks at the buffers
RECORD_SLACK_S = 30.0         # longest time beyond the recorded length record() waits for the stream

_open_lock = threading.Lock()
_open_simulator = None


def _check_channel(channel):
    if not isinstance(channel, int) or isinstance(channel, bool) or not 0 <= channel < CHANNEL_COUNT:
        raise RangeError(f"channel {channel!r} outside 0..3", call=None)


class Simulator:
    """The connected simulator (real or virtual), used as a context manager:

        with orvo.Simulator(port=0, path_format="/tmp/orvo/ttyACM%d", lock_dir="/tmp/orvo/lock") as sim:
            sim.play("ecg", bpm=72, amplitude_mv=1.0)

    port: a port number (ORVOConnect), or None to take the first simulator found
    (ORVOInit; needed for on_connection). path_format, lock_dir: where the ports
    and the lock files are (None: the system's). timeout: seconds to wait for the
    connection. The callbacks run on the library's threads (see docs/guide.md).
    The library is process-wide, so one Simulator can be open at a time.
    """

    def __init__(self, port=None, path_format=None, lock_dir=None, timeout=5.0, *, on_connection=None,
                 on_graph=None, on_pacing=None, on_frequency=None, on_function=None):
        if port is not None and on_connection is not None:
            raise ValueError("on_connection needs port=None: ORVOConnect to a fixed port reports no changes")
        self.port = port
        self.path_format = path_format
        self.lock_dir = lock_dir
        self.timeout = timeout
        self._lib = _library.library()
        self._callbacks = {"graph": on_graph, "pacing": on_pacing, "frequency": on_frequency,
                           "function": on_function}
        self._on_connection = on_connection
        self._connected = threading.Event()
        self._open = False

    # -- lifecycle -----------------------------------------------------------

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, kind, error, traceback):
        self.close(raise_callback_error=error is None)
        return False

    def open(self):
        """Points the library at the ports and connects; NoDeviceError when no
        device answers within the timeout."""
        global _open_simulator
        with _open_lock:
            if _open_simulator is not None:
                raise StateError("another orvo.Simulator is open: the library drives one device per process")
            _open_simulator = self
        try:
            self._connect()
        except BaseException:
            self._release()
            raise
        self._open = True

    def _connect(self):
        lib = self._lib
        _callbacks.take_pending()
        lib.ORVOSetDevicePathFormat(os.fsencode(self.path_format) if self.path_format else None)
        lib.ORVOSetLockDirectory(os.fsencode(self.lock_dir) if self.lock_dir else None)
        for kind, handler in self._callbacks.items():
            _callbacks.set_handler(lib, kind, handler)
        timeout_ms = max(0, int(self.timeout * 1000))
        if self.port is None:
            self._connected.clear()
            _callbacks.set_connection_handler(self._connection_changed)
            check("ORVOInit", lib.ORVOInit(_callbacks.connection_trampoline()))
            if not self._connected.wait(self.timeout):
                raise NoDeviceError(f"no simulator answered within {self.timeout} s", call="ORVOInit")
        elif not lib.ORVOConnect(int(self.port), timeout_ms):
            raise NoDeviceError(f"no simulator answered on port {self.port} within {self.timeout} s",
                                code=False, call="ORVOConnect")

    def _connection_changed(self, connected):
        if connected:
            self._connected.set()
        else:
            self._connected.clear()
        if self._on_connection is not None:
            self._on_connection(connected)

    def close(self, raise_callback_error=True):
        """Stops the output, frees the library (port and lock file released) and
        unregisters the callbacks. Then re-raises an exception a callback raised
        and nobody saw yet, unless raise_callback_error is false."""
        if not self._open:
            return
        self._open = False
        self._release()
        pending = _callbacks.take_pending()
        if pending is not None and raise_callback_error:
            raise pending

    def _release(self):
        global _open_simulator
        lib = self._lib
        lib.DisableRecordRaw()
        lib.ORVOFree()
        for kind in self._callbacks:
            _callbacks.set_handler(lib, kind, None)
        _callbacks.set_connection_handler(None)
        lib.ORVOSetDevicePathFormat(None)
        lib.ORVOSetLockDirectory(None)
        with _open_lock:
            _open_simulator = None

    def _call(self, name, *args):
        """One library call: first re-raises a pending callback exception, then
        turns a failing result into the exception the result table names."""
        self._raise_pending()
        return check(name, getattr(self._lib, name)(*args))

    def _raise_pending(self):
        if not self._open:
            raise StateError("the simulator is not open (use it in a with block or call open())")
        pending = _callbacks.take_pending()
        if pending is not None:
            raise pending

    # -- callbacks -------------------------------------------------------------

    def _set_callback(self, kind, handler):
        self._callbacks[kind] = handler
        if self._open:
            _callbacks.set_handler(self._lib, kind, handler)

    on_graph = property(lambda self: self._callbacks["graph"], lambda self, f: self._set_callback("graph", f),
                        doc="f(time_s, main_mv): one in ten streamed samples; (-1.0, 0.0) when playback ends")
    on_pacing = property(lambda self: self._callbacks["pacing"], lambda self, f: self._set_callback("pacing", f),
                         doc="f(time_s, amplitude_mv): four points per pacing pulse")
    on_frequency = property(lambda self: self._callbacks["frequency"],
                            lambda self, f: self._set_callback("frequency", f),
                            doc="f(frequency_hz): scan progress, -1.0 at a scan's end, a capped frequency")
    on_function = property(lambda self: self._callbacks["function"],
                           lambda self, f: self._set_callback("function", f),
                           doc="f(function): output-function changes the library makes itself")

    # -- identity --------------------------------------------------------------

    @property
    def serial_number(self):
        self._raise_pending()
        return self._lib.ORVOGetSerialNumber().decode("latin-1")

    @property
    def model(self):
        info = _library.MODEL_INFORMATION()
        self._call("ORVOGetDeviceInformation", ctypes.byref(info))
        return ModelInfo(info.ModelCode.decode("latin-1"), bytes(info.HexCode), info.SerialPrefix, info.SerialNumber)

    @property
    def hardware_info(self):
        info = _library.HW_INFORMATION()
        self._call("ORVOGetHWInformation", ctypes.byref(info))
        return HardwareInfo(info.HwInfo0, info.HwInfo1, info.HwInfo2, info.HwInfo3, info.HwInfo4)

    @property
    def is_connected(self):
        self._raise_pending()
        return bool(self._lib.ORVOIsConnected())

    @property
    def is_playing(self):
        self._raise_pending()
        return bool(self._lib.ORVOIsPlaying())

    @property
    def output_function(self):
        self._raise_pending()
        return to_function(self._lib.ORVOGetOutputFunction())

    # -- output ----------------------------------------------------------------

    def play(self, function, **params):
        """Plays function (a name such as "ecg", a code, or an orvo.Function) from
        its start with the given parameters (see orvo.PARAMETERS), set before it
        starts; a playing output is stopped first."""
        code = int(to_function(function))
        self._raise_pending()
        if self._lib.ORVOIsPlaying():
            self._call("ORVOSetOutputFunction", int(Function.OFF))
        self.set(**params)
        self._call("ORVOSetOutputFunction", code)

    def set(self, **params):
        """Sets parameters by their Python names, in the order given. While
        playing, the ECG shape applies at once, the others at the end of the
        period being played."""
        self._raise_pending()
        apply_parameters(self._lib, params)

    def get(self, name):
        """The current value of one parameter by its Python name."""
        self._raise_pending()
        return read_parameter(self._lib, name)

    def stop(self):
        """Switches the output off, then re-raises a pending callback exception."""
        if not self._open:
            raise StateError("the simulator is not open")
        result = self._lib.ORVOSetOutputFunction(int(Function.OFF))
        self._raise_pending()
        check("ORVOSetOutputFunction", result)

    def set_loop(self, enable):
        """Whether loaded recordings repeat (true at start) or play once."""
        self._raise_pending()
        self._lib.ORVOEnableLoop(bool(enable))

    def reset(self):
        """Every parameter back to its default (stops the output)."""
        self._raise_pending()
        self._lib.ORVOReset()

    def set_channel(self, channel, *, lead=None, dc_offset_mv=None, variable_dc=None, input_impedance=None,
                    signal_ground=None):
        """Output-stage settings of one channel (0..3), each sent at once."""
        _check_channel(channel)
        if lead is not None:
            self._call("ORVOSetOutputLead", channel, int(lead))
        if variable_dc is not None:
            self._call("ORVOSetDCOffsetVariableMode", channel, bool(variable_dc))
        if dc_offset_mv is not None:
            self._call("ORVOSetDCOffset", channel, int(dc_offset_mv))
        if input_impedance is not None:
            self._call("ORVOSetInputImpedanceMode", channel, int(input_impedance))
        if signal_ground is not None:
            self._call("ORVOSetSignalGroundToGNDGround", channel, bool(signal_ground))

    def frequency_scan(self, start_hz, stop_hz, seconds, on=True):
        """Sine frequency scan (on_frequency receives its progress); on=False ends it."""
        self._call("ORVOSetFrequencyScan", bool(on), int(seconds), float(start_hz), float(stop_hz))

    def dynamic_range_test(self, amplitude_mv, frequency_hz, triangle=True, on=True):
        """A sine of amplitude_mv peak-to-peak on a triangle (or square) carrier."""
        self._call("ORVOSetDynamicRangeTest", bool(on), bool(triangle), float(amplitude_mv), float(frequency_hz))

    # -- recording -------------------------------------------------------------

    def record(self, seconds):
        """Records what the library streams for the next `seconds` seconds of
        output and returns a Recording. Fewer samples when the playback ends
        first; StateError when nothing plays."""
        self._raise_pending()
        length = int(round(seconds * SAMPLE_RATE))
        if length < 1:
            raise RangeError(f"record({seconds!r}): at least one sample (1/{SAMPLE_RATE} s)")
        if not self._lib.ORVOIsPlaying():
            raise StateError("record(): nothing is playing")
        main = sentinel_buffer(length)
        dc = sentinel_buffer(length)
        self._call("EnableRecordRaw", main, dc, length)
        try:
            self._wait_for_recording(main, length, seconds)
        finally:
            self._lib.DisableRecordRaw()
        stored = min(filled_length(main), filled_length(dc))
        self._raise_pending()
        return Recording(doubles_from(main, stored), doubles_from(dc, stored))

    def _wait_for_recording(self, main, length, seconds):
        deadline = time.monotonic() + seconds + RECORD_SLACK_S
        while main[length - 1] != main[length - 1]:  # NaN until the pump stored the last sample
            if not self._lib.ORVOIsPlaying():
                return
            if time.monotonic() > deadline:
                raise NoDeviceError(f"record(): the device asked for no samples for {RECORD_SLACK_S} s")
            time.sleep(RECORD_POLL_S)

    # -- recordings to play -------------------------------------------------------

    def load_recording(self, samples_mv, sample_rate, dc_mv=None):
        """Loads samples (mV, limited to -5..5) at sample_rate (100..40000 per s)
        and optional DC-channel samples (mV, -1000..1000) for "file" and
        "file-with-dc". Returns the sample count."""
        main = double_buffer(samples_mv)
        dc = double_buffer(dc_mv if dc_mv is not None else [0.0] * len(main))
        if len(dc) != len(main):
            raise RangeError(f"dc_mv has {len(dc)} samples, samples_mv {len(main)}")
        raw = _library.RAW_ECG_DATA(float(sample_rate), len(main), main, dc)
        return self._call("ORVOLoadRawData", ctypes.byref(raw))

    def load_file(self, path, channel=None):
        """Loads a recording file for "file": a binary file (".bin"), or a text
        file, multi-channel (channel: the column, 0 when None) or single-channel
        (when channel is None and line 4 is a sample value). Returns the sample
        count."""
        path = os.fspath(path)
        if path.lower().endswith(".bin"):
            if channel not in (None, 0):
                raise RangeError("binary recordings have one channel")
            return self._call("LoadECGBin", wide_path(path))
        if channel is None and is_single_channel(path):
            return self._load_text("LoadECGtxt(path)", self._lib.LoadECGtxtSingle, utf8_path(path))
        return self._load_text("LoadECGtxt(path, channel)", self._lib.LoadECGtxtChannel, utf8_path(path),
                               0 if channel is None else int(channel))

    # -- recordings in WFDB, EDF/EDF+/BDF and CSV (liborvo_recordings) ---------

    def play_record(self, source, signal=None, start=0.0, seconds=None, loop=False, force=False, play_rate=None,
                    **read_options):
        """Plays one signal of a recording: source is a path (read_options as
        for orvo.read_record: rate, units, annotator, ...) or an orvo.Record;
        signal a name or index (None: the first that is a voltage). The section
        from start (s) for seconds (None: to the end) is read in mV, resampled
        to a rate dividing 40000 samples/s and played once (the output ends by
        itself) or, with loop=True, until stopped. A playing output is stopped
        first. Returns a PlayedSection (for Capture.write). RangeError for a
        signal that is not a voltage (unless force=True), a section outside the
        signal or too long for liborvo's memory; FileError for a bad file."""
        self._raise_pending()
        if self._lib.ORVOIsPlaying():
            self._call("ORVOSetOutputFunction", int(Function.OFF))
        return _capture.play_record(source, signal, start, seconds, loop, force, play_rate, **read_options)

    def capture(self, seconds):
        """Starts capturing what the library streams, for up to seconds of
        output, held in memory (640 kB per second); start it while nothing
        plays, then play, so that it begins with the output's first sample.
        Returns an orvo.Capture (wait(), stop(), write(path, played)).
        StateError while another capture or record() runs."""
        self._raise_pending()
        return _capture.Capture(seconds, lambda: bool(self._lib.ORVOIsPlaying()))

    def _load_text(self, call, function, *args):
        self._raise_pending()
        return check(call, function(*args))

    # -- rhythms and test sequences (liborvo_rhythms) ------------------------------

    def play_rhythm(self, rhythm, seconds=None, loop=True, **settings):
        """Plays a rhythm strip (an orvo.rhythms.Strip, or a rhythm name with
        seconds and settings) from its start through the recording path; a
        playing output is stopped first. Returns the strip."""
        from . import rhythms

        self._raise_pending()
        strip = rhythm if isinstance(rhythm, rhythms.Strip) else rhythms.strip(rhythm, seconds, **settings)
        if self._lib.ORVOIsPlaying():
            self._call("ORVOSetOutputFunction", int(Function.OFF))
        rhythms.play(strip, loop=loop)
        return strip

    def run(self, sequence, report=None, on_progress=None, operator=None, force=False):
        """Plays a test sequence (orvo.sequences.Sequence, or a path to one)
        and, with report (a directory), records what was streamed and writes
        the report there. Returns an orvo.sequences.RunResult. The run holds
        the graph callback; on_graph is registered again afterwards."""
        from . import sequences

        self._raise_pending()
        if not isinstance(sequence, sequences.Sequence):
            sequence = sequences.load(sequence)
        try:
            return sequences.run(sequence, report=report, on_progress=on_progress, operator=operator, force=force)
        finally:
            _callbacks.set_handler(self._lib, "graph", self._callbacks["graph"])


def _close_at_exit():
    simulator = _open_simulator
    if simulator is not None:
        simulator.close(raise_callback_error=False)


atexit.register(_close_at_exit)


__all__ = ["Simulator", "ModelInfo", "HardwareInfo", "PARAMETERS"]
