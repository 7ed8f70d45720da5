"""Finding liborvo_rhythms (rhythms, test sequences) and declaring its C
exports. It is loaded after liborvo, so that both use the one liborvo of the
process."""
import sys
from ctypes import CFUNCTYPE, POINTER, Structure, c_char, c_char_p, c_double, c_int, c_int32, c_int64, c_void_p

from . import _library, _recordings

LIBRARY_VARIABLE = "ORVO_RHYTHMS_LIBRARY"

if sys.platform == "darwin":
    _BUILD_NAME = "liborvo_rhythms.dylib"
    _SYSTEM_NAMES = ("liborvo_rhythms.1.dylib", "liborvo_rhythms.dylib")
else:
    _BUILD_NAME = "liborvo_rhythms.so"
    _SYSTEM_NAMES = ("liborvo_rhythms.so.1", "liborvo_rhythms.so")

# Result codes of include/orvo_rhythms.h.
ORVORHY_OK = 0
ORVORHY_E_ARGUMENT = -1
ORVORHY_E_RANGE = -2
ORVORHY_E_SEQUENCE = -3
ORVORHY_E_OPEN = -4
ORVORHY_E_DEVICE = -5
ORVORHY_E_WRITE = -6
ORVORHY_E_MEMORY = -7
ORVORHY_E_STOPPED = -8
ORVORHY_E_TOO_LONG = -9

# ORVORhySettings: every field a double, in the header's order. The names are
# the sequence files' (ORVORhySetSetting), the field order the struct's.
SETTING_FIELDS = (
    "bpm", "amplitude_mv", "p_wave_mv", "p_duration_ms", "pr_interval_ms", "qrs_duration_ms", "qt_interval_ms",
    "st_segment_ms", "t_duration_ms", "st_mv", "t_wave_mv", "qt_correction", "pr_adaptation", "variation",
    "respiration_bpm", "ectopic_every", "coupling", "run_beats", "run_bpm", "conduction", "atrial_bpm", "f_wave_mv",
    "f_wave_hz", "vf_hz", "wide_escape", "pacing_mv", "pacing_width_ms", "overshoot_mv", "overshoot_ms",
    "av_delay_ms", "failure_every", "pacing_bpm", "seed",
)


class Settings(Structure):
    _fields_ = [(name, c_double) for name in SETTING_FIELDS]


class SettingInfo(Structure):
    _fields_ = [("name", c_char * 32), ("unit", c_char * 16), ("minimum", c_double), ("maximum", c_double),
                ("description", c_char * 128)]


class Beat(Structure):
    _fields_ = [
        ("time", c_double), ("code", c_int32), ("morphology", c_int32), ("qrsDurationMs", c_double),
        ("amplitudeMv", c_double), ("stMv", c_double), ("stDurationMs", c_double), ("tWaveMv", c_double),
        ("tDurationMs", c_double), ("pWaveMv", c_double), ("pDurationMs", c_double), ("prIntervalMs", c_double),
        ("atrialPacingMv", c_double), ("ventricularPacingMv", c_double), ("pacingWidthMs", c_double),
        ("overshootMv", c_double), ("overshootMs", c_double), ("fiducial", c_double),
    ]


class Artifact(Structure):
    _fields_ = [("kind", c_int32), ("start", c_double), ("seconds", c_double), ("amplitudeMv", c_double),
                ("frequencyHz", c_double)]


Annotation = _recordings.Annotation  # ORVORecAnnotation of include/orvo_recordings.h


class PlayOptions(Structure):
    _fields_ = [("rate", c_double), ("maxSamples", c_int64), ("loop", c_int32), ("startOutput", c_int32)]


class SequenceInfo(Structure):
    _fields_ = [("name", c_char * 128), ("description", c_char * 512), ("stepCount", c_int32),
                ("markCount", c_int32), ("seconds", c_double)]


class StepInfo(Structure):
    _fields_ = [("kind", c_char * 16), ("name", c_char * 32), ("label", c_char * 128), ("parameters", c_char * 512),
                ("start", c_double), ("seconds", c_double)]


class Progress(Structure):
    _fields_ = [("step", c_int32), ("stepCount", c_int32), ("stepSeconds", c_double), ("seconds", c_double),
                ("totalSeconds", c_double)]


ProgressCallback = CFUNCTYPE(c_int, POINTER(Progress), c_void_p)


class RunOptions(Structure):
    _fields_ = [("reportDirectory", c_char_p), ("progress", ProgressCallback), ("user", c_void_p),
                ("operatorName", c_char_p), ("application", c_char_p), ("replace", c_int32)]


class RunResult(Structure):
    _fields_ = [("stepsPlayed", c_int32), ("seconds", c_double), ("annotations", c_int64), ("beats", c_int64),
                ("reportPath", c_char * 512)]


_STRIP = c_void_p
_SEQUENCE = c_void_p

# Name: (result type, argument types), in the order of include/orvo_rhythms.h.
PROTOTYPES = {
    "ORVORhyLastError": (c_char_p, ()),
    "ORVORhyLastErrorCode": (c_int, ()),
    "ORVORhyRhythmCount": (c_int, ()),
    "ORVORhyRhythmName": (c_char_p, (c_int,)),
    "ORVORhyRhythmDescription": (c_char_p, (c_int,)),
    "ORVORhyRhythmLabel": (c_char_p, (c_int,)),
    "ORVORhyFindRhythm": (c_int, (c_char_p,)),
    "ORVORhyRhythmGroup": (c_char_p, (c_int,)),
    "ORVORhyRhythmUsesSetting": (c_int, (c_int, c_char_p)),
    "ORVORhyDefaultSettings": (c_int, (c_int, POINTER(Settings))),
    "ORVORhySettingCount": (c_int, ()),
    "ORVORhyGetSettingInfo": (c_int, (c_int, POINTER(SettingInfo))),
    "ORVORhySetSetting": (c_int, (POINTER(Settings), c_char_p, c_double)),
    "ORVORhyGetSetting": (c_int, (POINTER(Settings), c_char_p, POINTER(c_double))),
    "ORVORhyStripCreate": (_STRIP, ()),
    "ORVORhyStripFree": (None, (_STRIP,)),
    "ORVORhyStripDuration": (c_double, (_STRIP,)),
    "ORVORhyAppendRhythm": (c_int, (_STRIP, c_int, POINTER(Settings), c_double)),
    "ORVORhyExtend": (c_int, (_STRIP, c_double)),
    "ORVORhyBeatCount": (c_int64, (_STRIP,)),
    "ORVORhyGetBeat": (c_int, (_STRIP, c_int64, POINTER(Beat))),
    "ORVORhySetBeat": (c_int, (_STRIP, c_int64, POINTER(Beat))),
    "ORVORhyAddBeat": (c_int, (_STRIP, POINTER(Beat))),
    "ORVORhyRemoveBeat": (c_int, (_STRIP, c_int64)),
    "ORVORhyFindArtifact": (c_int, (c_char_p,)),
    "ORVORhyArtifactName": (c_char_p, (c_int,)),
    "ORVORhyAddArtifact": (c_int, (_STRIP, POINTER(Artifact))),
    "ORVORhyAddAnnotation": (c_int, (_STRIP, POINTER(Annotation))),
    "ORVORhyAnnotationCount": (c_int64, (_STRIP,)),
    "ORVORhyGetAnnotation": (c_int, (_STRIP, c_int64, POINTER(Annotation))),
    "ORVORhySampleCount": (c_int64, (_STRIP, c_double)),
    "ORVORhyRender": (c_int, (_STRIP, c_double, POINTER(c_double), POINTER(c_double), c_int64)),
    "ORVORhyDefaultPlayOptions": (None, (POINTER(PlayOptions),)),
    "ORVORhyPlay": (c_int64, (_STRIP, POINTER(PlayOptions))),
    "ORVORhySequenceLoad": (_SEQUENCE, (c_char_p,)),
    "ORVORhySequenceParse": (_SEQUENCE, (c_char_p, c_char_p)),
    "ORVORhySequenceFree": (None, (_SEQUENCE,)),
    "ORVORhySequenceGetInfo": (c_int, (_SEQUENCE, POINTER(SequenceInfo))),
    "ORVORhySequenceGetStep": (c_int, (_SEQUENCE, c_int, POINTER(StepInfo))),
    "ORVORhyRunSequence": (c_int, (_SEQUENCE, POINTER(RunOptions), POINTER(RunResult))),
}

# From liborvo_recordings, which liborvo_rhythms loads.
RECORDINGS_PROTOTYPES = {
    "ORVORecAnnotationCodeName": (c_char_p, (c_int,)),
    "ORVORecIsBeatCode": (c_int, (c_int,)),
}


class RhythmsLibraryNotFound(OSError):
    """No liborvo_rhythms could be loaded; the message lists every place tried."""


def _declare(library):
    _library.declare(library, PROTOTYPES)
    return _library.declare(library, RECORDINGS_PROTOTYPES)


def load():
    """Loads liborvo (first) and liborvo_rhythms: ORVO_RHYTHMS_LIBRARY (a path),
    else the build tree, else the system loader path."""
    _library.library()
    build = _library.repository_build_tree() / "rhythms" / _BUILD_NAME
    places = _library.candidates(LIBRARY_VARIABLE, build, _SYSTEM_NAMES)
    return _library.load_first("liborvo_rhythms", places, _declare, RhythmsLibraryNotFound)


_loaded = None


def library():
    """The loaded library (loaded on first use)."""
    global _loaded
    if _loaded is None:
        _loaded = load()
    return _loaded


class Handle:
    """An object of liborvo_rhythms (a strip, a sequence), freed by the C call
    named in _free when closed, at the end of a with block, or when collected."""

    _free = None

    def __init__(self, handle):
        self._handle = handle

    @property
    def handle(self):
        if not self._handle:
            from .errors import StateError
            raise StateError(f"the {type(self).__name__.lower()} is closed")
        return self._handle

    def close(self):
        if self._handle:
            getattr(library(), self._free)(self._handle)
            self._handle = None

    def __del__(self):
        try:
            self.close()
        except Exception:  # noqa: BLE001 - at interpreter exit the library may be gone
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
