"""Python control of the ECG patient simulator through liborvo (ctypes, no
compiled extension).

    import orvo
    with orvo.Simulator(port=0) as sim:
        print(sim.serial_number)
        sim.play("ecg", bpm=72, amplitude_mv=1.0)
        recording = sim.record(2.0)

Rhythms with their annotations and test sequences with a report come from
liborvo_rhythms (orvo.rhythms, orvo.sequences, Simulator.play_rhythm and
Simulator.run).

The library is found through ORVO_LIBRARY (a path), then the source tree's
build directory, then the system's loader path (liborvo_rhythms likewise
through ORVO_RHYTHMS_LIBRARY). docs/guide.md has the concepts.
"""
from ._library import LibraryNotFound, constant, library
from .errors import (
    DeviceError,
    FileError,
    NoDeviceError,
    OrvoError,
    RangeError,
    RESULTS,
    StateError,
    describe,
)
from .functions import Function, function_names, to_function
from .parameters import PARAMETERS
from .recording import SAMPLE_RATE, Recording
from .simulator import HardwareInfo, ModelInfo, Simulator
from .tables import standard_waveform
from . import rhythms, sequences  # liborvo_rhythms is loaded on first use

__version__ = "1.0.5.2"


def library_version():
    """The loaded library's version text, "1.0.5.2"."""
    packed = library().ORVOGetVersion()
    return ".".join(str((packed >> shift) & 0xFF) for shift in (24, 16, 8, 0))


__all__ = [
    "DeviceError",
    "FileError",
    "Function",
    "HardwareInfo",
    "LibraryNotFound",
    "ModelInfo",
    "NoDeviceError",
    "OrvoError",
    "PARAMETERS",
    "RESULTS",
    "RangeError",
    "Recording",
    "SAMPLE_RATE",
    "Simulator",
    "StateError",
    "constant",
    "describe",
    "function_names",
    "library",
    "library_version",
    "rhythms",
    "sequences",
    "standard_waveform",
    "to_function",
]
