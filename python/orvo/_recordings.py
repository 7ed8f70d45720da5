"""Finding liborvo_recordings (WFDB, EDF/EDF+/BDF and CSV recordings) and
declaring the ctypes signature of every C export of include/orvo_recordings.h."""
from ctypes import POINTER, Structure, c_char, c_char_p, c_double, c_int, c_int32, c_int64, c_void_p

from . import _library

RECORDINGS_VARIABLE = "ORVO_RECORDINGS_LIBRARY"

_BUILD_NAME, _SYSTEM_NAMES = _library.file_names("orvo_recordings")

CSV_HEADER_DETECT, CSV_HEADER_YES, CSV_HEADER_NO = 0, 1, 2
CSV_TIME_DETECT, CSV_TIME_NONE = -2, -1
FORCE = 1
CAPTURE_MAIN, CAPTURE_DC = 0, 1


class OpenOptions(Structure):
    _fields_ = [
        ("csvRate", c_double),
        ("csvDelimiter", c_int32),
        ("csvHeader", c_int32),
        ("csvTimeColumn", c_int32),
        ("csvUnits", c_char * 16),
        ("annotator", c_char * 16),
        ("skipChecksums", c_int32),
    ]


class Info(Structure):
    _fields_ = [
        ("format", c_char * 16),
        ("signalCount", c_int32),
        ("segmentCount", c_int32),
        ("duration", c_double),
        ("annotationCount", c_int64),
        ("beatCount", c_int64),
    ]


class SignalInfo(Structure):
    _fields_ = [
        ("name", c_char * 64),
        ("units", c_char * 16),
        ("storage", c_char * 16),
        ("rate", c_double),
        ("length", c_int64),
        ("gain", c_double),
        ("baseline", c_double),
        ("isVoltage", c_int32),
    ]


class Segment(Structure):
    _fields_ = [("onset", c_double), ("position", c_double), ("duration", c_double)]


class Annotation(Structure):
    _fields_ = [
        ("onset", c_double),
        ("duration", c_double),
        ("code", c_int32),
        ("isBeat", c_int32),
        ("text", c_char * 128),
        ("subtype", c_int32),
    ]


class PlayOptions(Structure):
    _fields_ = [
        ("start", c_double),
        ("seconds", c_double),
        ("rate", c_double),
        ("maxSamples", c_int64),
        ("loop", c_int32),
        ("force", c_int32),
        ("startOutput", c_int32),
        ("range", c_int32),
    ]


class PlayInfo(Structure):
    _fields_ = [
        ("rate", c_double),
        ("count", c_int64),
        ("signal", c_int32),
        ("start", c_double),
        ("seconds", c_double),
        ("sourceRate", c_double),
        ("clipped", c_int64),
        ("loop", c_int32),
        ("minimum", c_double),
        ("maximum", c_double),
        ("baselineShift", c_double),
    ]


class PlayStatus(Structure):
    _fields_ = [
        ("fed", c_int64),
        ("played", c_int64),
        ("underruns", c_int64),
        ("missed", c_int64),
        ("passes", c_int32),
        ("ended", c_int32),
        ("finished", c_int32),
    ]


class RecordOptions(Structure):
    _fields_ = [
        ("rate", c_double),
        ("attenuation", c_double),
        ("seconds", c_double),
    ]


class RecordStatus(Structure):
    _fields_ = [
        ("captured", c_int64),
        ("written", c_int64),
        ("dropped", c_int64),
        ("dropRuns", c_int64),
        ("rate", c_double),
        ("failed", c_int32),
    ]


_RECORD = c_void_p   # ORVORecord*
_CAPTURE = c_void_p  # ORVORecCapture*
_WRITER = c_void_p   # ORVORecWriter*
_RECORDER = c_void_p  # ORVORecRecorder*
_DOUBLES = POINTER(c_double)

# Name: (result type, argument types), in the order of include/orvo_recordings.h.
PROTOTYPES = {
    "ORVORecLastError": (c_char_p, ()),
    "ORVORecLastErrorCode": (c_int, ()),
    "ORVORecDefaultOpenOptions": (None, (POINTER(OpenOptions),)),
    "ORVORecOpen": (_RECORD, (c_char_p, POINTER(OpenOptions))),
    "ORVORecGetWarningCount": (c_int, (_RECORD,)),
    "ORVORecGetWarning": (c_char_p, (_RECORD, c_int)),
    "ORVORecClose": (None, (_RECORD,)),
    "ORVORecGetInfo": (c_int, (_RECORD, POINTER(Info))),
    "ORVORecGetSignalInfo": (c_int, (_RECORD, c_int, POINTER(SignalInfo))),
    "ORVORecFindSignal": (c_int, (_RECORD, c_char_p)),
    "ORVORecReadPhysical": (c_int64, (_RECORD, c_int, c_int64, c_int64, _DOUBLES)),
    "ORVORecReadMillivolts": (c_int64, (_RECORD, c_int, c_int64, c_int64, _DOUBLES, c_int)),
    "ORVORecGetSegment": (c_int, (_RECORD, c_int, POINTER(Segment))),
    "ORVORecGetAnnotation": (c_int, (_RECORD, c_int64, POINTER(Annotation))),
    "ORVORecGetBeats": (c_int64, (_RECORD, c_int64, c_int64, _DOUBLES, POINTER(c_int32))),
    "ORVORecAnnotationCodeName": (c_char_p, (c_int,)),
    "ORVORecResampledLength": (c_int64, (c_int64, c_double, c_double)),
    "ORVORecResample": (c_int, (_DOUBLES, c_int64, c_double, _DOUBLES, c_int64, c_double)),
    "ORVORecDefaultPlayOptions": (None, (POINTER(PlayOptions),)),
    "ORVORecChoosePlayRate": (c_double, (c_double, c_int64)),
    "ORVORecPlay": (c_int, (_RECORD, c_int, POINTER(PlayOptions), POINTER(PlayInfo))),
    "ORVORecPlaySamples": (c_int, (_DOUBLES, c_int64, c_double, POINTER(PlayOptions), POINTER(PlayInfo))),
    "ORVORecGetPlayStatus": (c_int, (POINTER(PlayStatus),)),
    "ORVORecStopPlay": (None, ()),
    "ORVORecCaptureStart": (_CAPTURE, (c_double,)),
    "ORVORecCaptureStop": (c_int64, (_CAPTURE,)),
    "ORVORecCaptureLength": (c_int64, (_CAPTURE,)),
    "ORVORecCaptureRead": (c_int64, (_CAPTURE, c_int, c_int64, c_int64, _DOUBLES)),
    "ORVORecCaptureWrite": (c_int, (_CAPTURE, c_char_p, _RECORD, POINTER(PlayInfo))),
    "ORVORecCaptureFree": (None, (_CAPTURE,)),
    "ORVORecRecordStart": (_RECORDER, (c_char_p, POINTER(RecordOptions))),
    "ORVORecRecordAnnotate": (c_int, (_RECORDER, POINTER(Annotation))),
    "ORVORecRecordTake": (c_int64, (_RECORDER, _DOUBLES, _DOUBLES, c_int64)),
    "ORVORecRecordGetStatus": (c_int, (_RECORDER, POINTER(RecordStatus))),
    "ORVORecRecordStop": (c_int, (_RECORDER, _RECORD, POINTER(PlayInfo), POINTER(RecordStatus))),
    "ORVORecIsBeatCode": (c_int, (c_int,)),
    "ORVORecWriterOpen": (_WRITER, (c_char_p,)),
    "ORVORecWriterAppend": (c_int, (_WRITER, _DOUBLES, _DOUBLES, c_int64)),
    "ORVORecWriterAnnotate": (c_int, (_WRITER, POINTER(Annotation))),
    "ORVORecWriterClose": (c_int, (_WRITER,)),
}


def load():
    """Loads liborvo_recordings: ORVO_RECORDINGS_LIBRARY (a path) when set,
    else the build tree, else the system loader path. liborvo is loaded first,
    so that the recordings library plays through the same copy of it."""
    _library.library()
    build = _library.repository_build_tree() / "recordings" / _BUILD_NAME
    places = _library.candidates(RECORDINGS_VARIABLE, build, _SYSTEM_NAMES)
    return _library.load_first("liborvo_recordings", places, lambda lib: _library.declare(lib, PROTOTYPES))


_recordings = None


def recordings_library():
    """The loaded recordings library (loaded on first use)."""
    global _recordings
    if _recordings is None:
        _recordings = load()
    return _recordings


__all__ = ["PROTOTYPES", "RECORDINGS_VARIABLE", "recordings_library"]
