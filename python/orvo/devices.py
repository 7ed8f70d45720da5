"""Which simulators answer, like pyserial's list_ports:

    for device in orvo.list_devices(path_format="/tmp/orvo/ttyACM%d", lock_dir="/tmp/orvo/lock"):
        print(device.port, device.path, device.serial_number or device.state)

The ports are the paths that match the path format (ORVO_PATH_FORMAT when
None, else the library's default); each is asked as `orvoctl list` asks it."""
import collections
import ctypes
import glob
import os
import re

from . import _library

DEFAULT_PATH_FORMAT = "/dev/ttyACM%d"
MAX_PORT = 127
REPORT_SIZE = 1024

Device = collections.namedtuple("Device", "port path serial_number state")
Device.__doc__ = """One candidate port: its number and path, the serial number of the simulator
that answered there (None when none did), and state: "simulator SERIAL", or
what keeps it from this process ("no simulator answers", "in use by process
PID ...", "a regular file, not a terminal", ...)."""


def environment(name):
    value = os.environ.get(name)
    return value or None


def path_format_in_force(path_format=None):
    return path_format or environment("ORVO_PATH_FORMAT") or DEFAULT_PATH_FORMAT


def device_path(path_format, port):
    return path_format.replace("%d", str(port))


def candidate_ports(path_format):
    """The port numbers 0..127 whose path exists, in order."""
    head, _, tail = path_format.partition("%d")
    pattern = re.compile(re.escape(head) + r"(\d+)" + re.escape(tail) + r"\Z")
    ports = set()
    for path in glob.glob(glob.escape(head) + "*" + glob.escape(tail)):
        match = pattern.match(path)
        if match and int(match.group(1)) <= MAX_PORT and str(int(match.group(1))) == match.group(1):
            ports.add(int(match.group(1)))
    return sorted(ports)


def point_library(library, path_format, lock_dir):
    library.ORVOSetDevicePathFormat(os.fsencode(path_format) if path_format else None)
    library.ORVOSetLockDirectory(os.fsencode(lock_dir) if lock_dir else None)


def obstacle(library, port):
    """What keeps the library off port (ORVOCheckPort), or ""."""
    text = ctypes.create_string_buffer(REPORT_SIZE)
    if library.ORVOCheckPort(port, text, REPORT_SIZE):
        return ""
    return text.value.decode("utf-8", "replace")


def ask(library, port, timeout_ms):
    """Connects to port for a moment: the serial number, or None."""
    if not library.ORVOConnect(port, timeout_ms):
        return None
    serial = library.ORVOGetSerialNumber().decode("latin-1")
    library.ORVOFree()
    return serial


def list_devices(path_format=None, lock_dir=None, timeout=3.0):
    """Every candidate port with the simulator that answers there. Not while
    an orvo.Simulator is open (the library drives one device per process)."""
    from . import simulator

    simulator.ensure_none_open()
    library = _library.library()
    path_format = path_format_in_force(path_format)
    lock_dir = lock_dir or environment("ORVO_LOCK_DIR")
    point_library(library, path_format, lock_dir)
    devices = []
    try:
        for port in candidate_ports(path_format):
            path = device_path(path_format, port)
            state = obstacle(library, port)
            serial = None if state else ask(library, port, int(timeout * 1000))
            if not state:
                state = f"simulator {serial}" if serial else "no simulator answers"
            devices.append(Device(port, path, serial, state))
    finally:
        point_library(library, None, None)
    return devices


__all__ = ["Device", "list_devices"]
