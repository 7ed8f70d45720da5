"""Scoring the device under test: what a monitor or Holter analysis reported,
compared with what the simulator played, beat by beat as ANSI/AAMI EC57
defines it (liborvo_scoring through ctypes; docs/scoring.md has the rules).

    import orvo
    result = orvo.score("hr-report", "monitor.csv", from_s=0)
    result["qrs"]["sensitivity"], result["matrix"]["V"]["N"]

    # A sequence report takes the device's output afterwards: the score's
    # page, JSON, disagreements and strips go beside the report, and the
    # report's page links them (Simulator.run's result.add_score does this).
    orvo.score("hr-report", "monitor.csv", from_s=0, report=True)

The library is found through ORVO_SCORING_LIBRARY (a path), then the source
tree's build directory, then the system's loader path. It reads WFDB and EDF+
files through liborvo_recordings, which is loaded first.
"""
import json
import os
from ctypes import POINTER, Structure, c_char_p, c_double, c_int, c_int64, c_void_p, create_string_buffer

from . import _library, _recordings
from .errors import FileError, RangeError

LIBRARY_VARIABLE = "ORVO_SCORING_LIBRARY"

_BUILD_NAME, _SYSTEM_NAMES = _library.file_names("orvo_scoring")

# Results of include/orvo_scoring.h.
ORVOSCORE_E_ARGUMENT = -1
ORVOSCORE_E_RANGE = -2
ORVOSCORE_E_MEMORY = -8


class Options(Structure):
    _fields_ = [("fromSeconds", c_double), ("toSeconds", c_double), ("matchWindow", c_double),
                ("hrWindow", c_double)]


_SCORE = c_void_p  # ORVOScore*

# Name: (result type, argument types) of the calls this module makes.
PROTOTYPES = {
    "ORVOScoreLastError": (c_char_p, ()),
    "ORVOScoreLastErrorCode": (c_int, ()),
    "ORVOScoreDefaultOptions": (None, (POINTER(Options),)),
    "ORVOScoreFiles": (_SCORE, (c_char_p, c_char_p, POINTER(Options))),
    "ORVOScoreFree": (None, (_SCORE,)),
    "ORVOScoreGetJson": (c_int64, (_SCORE, c_char_p, c_int64)),
    "ORVOScoreWriteReport": (c_int, (_SCORE, c_char_p)),
}


class ScoringLibraryNotFound(_library.LibraryNotFound):
    """No liborvo_scoring could be loaded; the message lists every place tried."""


def load():
    """Loads liborvo_recordings (and with it liborvo) first, then
    liborvo_scoring: ORVO_SCORING_LIBRARY (a path), else the build tree, else
    the system loader path."""
    _recordings.recordings_library()
    build = _library.repository_build_tree() / "scoring" / _BUILD_NAME
    places = _library.candidates(LIBRARY_VARIABLE, build, _SYSTEM_NAMES)
    return _library.load_first("liborvo_scoring", places, lambda lib: _library.declare(lib, PROTOTYPES),
                               ScoringLibraryNotFound)


_loaded = None


def scoring_library():
    """The loaded library (loaded on first use)."""
    global _loaded
    if _loaded is None:
        _loaded = load()
    return _loaded


def _raise(call):
    lib = scoring_library()
    code = lib.ORVOScoreLastErrorCode()
    message = f"{call} failed ({code}): {lib.ORVOScoreLastError().decode('utf-8', 'replace')}"
    if code == ORVOSCORE_E_MEMORY:
        raise MemoryError(message)
    kind = RangeError if code in (ORVOSCORE_E_ARGUMENT, ORVOSCORE_E_RANGE) else FileError
    raise kind(message, code=code, call=call)


def _options(from_s, to_s, window_s, hr_window_s):
    options = Options()
    scoring_library().ORVOScoreDefaultOptions(options)
    for field, value in (("fromSeconds", from_s), ("toSeconds", to_s), ("matchWindow", window_s),
                         ("hrWindow", hr_window_s)):
        if value is not None:
            setattr(options, field, float(value))
    return options


def score(reference, test, *, from_s=None, to_s=None, window_s=None, hr_window_s=None, report=None):
    """Scores test (what the device reported) against reference (what was
    played) and returns the JSON object of `orvoctl score --json` as a dict:
    from_s, to_s, match_window_s, qrs, veb, sveb (tp, fn, fp, sensitivity,
    positive_predictivity; veb also tn and false_positive_rate; None for an
    empty denominator), matrix[reference class][test class] over N, S, V, F,
    Q and O, rr_error_rms_s, and af_episodes, vf_vt_episodes and heart_rate
    when computed.

    Either file is a report folder of a test sequence, a WFDB annotation file
    (NAME.atr with NAME.hea beside it) or NAME.hea, an EDF+ file or a CSV file
    (annotations.csv, time_s,label, or for the test heart rates time_s,hr_bpm).
    from_s (default 300, EC57's learning period) and to_s (default the end of
    the record) bound the test period; window_s is the match window (0.15);
    hr_window_s the seconds each heart rate averages (default: since the
    previous one). report, a folder, receives score.html, score.json,
    score-disagreements.csv and strips of the played recording around the
    first 20 disagreements when it lies beside the reference; report=True
    writes them into the reference, a sequence report's folder, whose page
    then links the score. Options out of range raise RangeError; files that
    are missing or malformed raise FileError naming the file and line;
    report=True with a reference that is no folder raises ValueError."""
    if report is True:
        if not os.path.isdir(reference):
            raise ValueError(f"report=True writes the score into the reference's report folder; {reference} is none")
        report = reference
    lib = scoring_library()
    options = _options(from_s, to_s, window_s, hr_window_s)
    handle = lib.ORVOScoreFiles(os.fsencode(reference), os.fsencode(test), options)
    if not handle:
        _raise("ORVOScoreFiles")
    try:
        if report not in (None, False) and lib.ORVOScoreWriteReport(handle, os.fsencode(report)) < 0:
            _raise("ORVOScoreWriteReport")
        length = lib.ORVOScoreGetJson(handle, None, 0)
        text = create_string_buffer(length + 1)
        lib.ORVOScoreGetJson(handle, text, length + 1)
        return json.loads(text.value.decode("utf-8", "replace"))
    finally:
        lib.ORVOScoreFree(handle)


__all__ = ["LIBRARY_VARIABLE", "Options", "PROTOTYPES", "ScoringLibraryNotFound", "score", "scoring_library"]
