"""Python control of the ECG patient simulator through liborvo (ctypes, no
compiled extension).

    import orvo
    with orvo.Simulator(port=0) as sim:
        print(sim.serial_number)
        sim.play("ecg", bpm=72, amplitude_mv=1.0)
        recording = sim.record(2.0)

Recordings in WFDB, EDF/EDF+/BDF and CSV (through liborvo_recordings):

    record = orvo.read_record("100s.hea")
    with orvo.Simulator(port=0) as sim:
        capture = sim.capture(20.5)
        played = sim.play_record(record, signal="MLII", start=60, seconds=20)
        capture.wait()
        capture.write("played.hea", played)

The library's own tables of its parameters (names, units, ranges, defaults,
setters) and output functions: orvo.parameter_table(), orvo.function_table()
and orvo.range_text("qrs_duration_ms").

Rhythms with their annotations and test sequences with a report come from
liborvo_rhythms (orvo.rhythms, orvo.sequences, Simulator.play_rhythm and
Simulator.run).

The library is found through ORVO_LIBRARY (a path), then the source tree's
build directory, then the system's loader path; liborvo_recordings and
liborvo_rhythms the same way through ORVO_RECORDINGS_LIBRARY and
ORVO_RHYTHMS_LIBRARY. docs/guide.md has the concepts.
"""
from ._library import LibraryNotFound, constant, library
from ._version import VERSION as __version__
from ._recordings import recordings_library
from .capture import Capture, PlayedSection
from .core_tables import function_table, parameter_table, range_text
from .devices import Device, list_devices
from .errors import (
    BeatCutWarning,
    DeviceError,
    DeviceLostError,
    FileError,
    MissingFileError,
    StandInWarning,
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
from .scoring import score  # liborvo_scoring is loaded on first use
from .records import Annotation, Beat, Record, Segment, Signal, read_record
from .simulator import HardwareInfo, ModelInfo, Simulator, StreamStatus
from .tables import standard_waveform
from . import rhythms, sequences  # liborvo_rhythms is loaded on first use


def standard_tables_stand_in():
    """True when the loaded liborvo's IEC 60601-2-27, IEC 60601-2-51 and ANE20000
    tables are stand-ins, not the published waveforms (a default build): play
    and standard_waveform() then warn with StandInWarning."""
    return bool(library().ORVOGetStandardTablesStandIn())


def library_version():
    """The loaded library's version text, such as "1.0.5.2"."""
    packed = library().ORVOGetVersion()
    return ".".join(str((packed >> shift) & 0xFF) for shift in (24, 16, 8, 0))


__all__ = [
    "Annotation",
    "BeatCutWarning",
    "Device",
    "DeviceLostError",
    "MissingFileError",
    "StandInWarning",
    "StreamStatus",
    "list_devices",
    "standard_tables_stand_in",
    "Beat",
    "Capture",
    "DeviceError",
    "FileError",
    "Function",
    "HardwareInfo",
    "LibraryNotFound",
    "ModelInfo",
    "NoDeviceError",
    "OrvoError",
    "PARAMETERS",
    "PlayedSection",
    "RESULTS",
    "RangeError",
    "Record",
    "Recording",
    "SAMPLE_RATE",
    "Segment",
    "Signal",
    "Simulator",
    "StateError",
    "constant",
    "describe",
    "function_names",
    "function_table",
    "library",
    "library_version",
    "parameter_table",
    "range_text",
    "read_record",
    "recordings_library",
    "rhythms",
    "score",
    "sequences",
    "standard_waveform",
    "to_function",
]
