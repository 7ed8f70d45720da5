"""Test sequences (docs/sequences.md): JSON files of rhythm and output-function
steps with loops and marks, read and checked by liborvo_rhythms.

    import orvo, orvo.sequences
    sequence = orvo.sequences.load("heart-rate-accuracy.json")
    with orvo.Simulator(port=0) as sim:
        result = sim.run(sequence, report="hr-report")

A sequence may also be made in Python: orvo.sequences.from_dict({...}).
"""
import collections
import ctypes
import json
import os

from . import _rhythms_library as _rl
from . import scoring
from ._version import VERSION
from .rhythms import RhythmError

Step = collections.namedtuple("Step", "kind name label parameters start_s seconds")
Step.__doc__ = """One step as it plays: "rhythm" or "function", its name, label (its own or
the last mark's), parameters as given ("bpm=90, amplitude_mv=1"), start and length."""

Progress = collections.namedtuple("Progress", "step step_count step_seconds seconds total_seconds")
Progress.__doc__ = """Where a run is: the step (0-based), how far into it and into the sequence (s)."""


class RunResult(collections.namedtuple("RunResult", "steps_played seconds annotations beats report_path stopped")):
    """A finished run: steps played to their end, seconds played, annotations and
    beats in the report, the report's index.html ("" without one), and whether the
    progress callback stopped it."""

    __slots__ = ()

    def add_score(self, test, **options):
        """Scores what the device under test reported during the run (test: a
        CSV of time_s,label or time_s,hr_bpm, a WFDB annotation file, ...)
        against the run's report, and writes the score into the report's
        folder, linked from its page: orvo.score(folder, test, report=True,
        **options). Returns the same dict; from_s defaults to EC57's learning
        period of 300 s, so a shorter run needs from_s=0. ValueError for a run
        without a report."""
        if not self.report_path:
            raise ValueError("the run wrote no report to add a score to: run it with report=FOLDER")
        return scoring.score(os.path.dirname(self.report_path), test, report=True, **options)


class SequenceError(RhythmError, ValueError):
    """A sequence file that does not read or breaks the schema; the message
    names the file, the step and the key."""


def _lib():
    return _rl.library()


def _failed(call, code):
    message = _lib().ORVORhyLastError().decode("utf-8", "replace")
    kind = SequenceError if code in (_rl.ORVORHY_E_SEQUENCE, _rl.ORVORHY_E_OPEN) else RhythmError
    return kind(f"{call} failed ({code}): {message}", code=code, call=call)


class Sequence(_rl.Handle):
    """A checked sequence, loops expanded. name, description, seconds, steps."""

    _free = "ORVORhySequenceFree"

    def __init__(self, handle):
        super().__init__(handle)
        lib = _lib()
        info = _rl.SequenceInfo()
        lib.ORVORhySequenceGetInfo(handle, ctypes.byref(info))
        self.name = info.name.decode("utf-8", "replace")
        self.description = info.description.decode("utf-8", "replace")
        self.seconds = info.seconds
        self.mark_count = info.markCount
        self.steps = []
        for i in range(info.stepCount):
            step = _rl.StepInfo()
            lib.ORVORhySequenceGetStep(handle, i, ctypes.byref(step))
            self.steps.append(Step(step.kind.decode(), step.name.decode(), step.label.decode("utf-8", "replace"),
                                   step.parameters.decode("utf-8", "replace"), step.start, step.seconds))

    def __repr__(self):
        return f"Sequence({self.name!r}, {len(self.steps)} steps, {self.seconds:.3f} s)"


def load(path):
    """Reads and checks a sequence file; SequenceError says what is wrong."""
    handle = _lib().ORVORhySequenceLoad(os.fsencode(path))
    if not handle:
        raise _failed("ORVORhySequenceLoad", _lib().ORVORhyLastErrorCode())
    return Sequence(handle)


def parse(text, origin="sequence"):
    """A sequence from JSON text; origin names it in messages."""
    handle = _lib().ORVORhySequenceParse(text.encode("utf-8"), origin.encode("utf-8"))
    if not handle:
        raise _failed("ORVORhySequenceParse", _lib().ORVORhyLastErrorCode())
    return Sequence(handle)


def from_dict(data, origin="sequence"):
    """A sequence from the dict a sequence file holds."""
    return parse(json.dumps(data), origin)


def run(sequence, report=None, on_progress=None, operator=None, force=False):
    """Plays the sequence on the connected device (Simulator.run is the usual
    way in). on_progress(Progress) is called about every 20 ms on this thread;
    a true result stops the run. An exception raised in it (KeyboardInterrupt
    too) stops the run and is raised again once the report is written.
    operator is named in the report; a report folder that holds a report is
    refused unless force, which removes that report's files first."""
    lib = _lib()
    raised = []

    def progress(raw, _user):
        try:
            p = raw.contents
            stop = on_progress(Progress(p.step, p.stepCount, p.stepSeconds, p.seconds, p.totalSeconds))
            return 1 if stop else 0
        except BaseException as error:  # noqa: BLE001 - raised again after the run
            raised.append(error)
            return 1

    options = _rl.RunOptions()
    if report is not None:
        options.reportDirectory = os.fsencode(report)
    if operator is not None:
        options.operatorName = str(operator).encode()
    options.application = ("orvo (Python) " + VERSION).encode()
    options.replace = 1 if force else 0
    callback = _rl.ProgressCallback(progress) if on_progress is not None else _rl.ProgressCallback()
    options.progress = callback
    result = _rl.RunResult()
    code = lib.ORVORhyRunSequence(sequence.handle, ctypes.byref(options), ctypes.byref(result))
    if raised:
        raise raised[0]
    if code not in (_rl.ORVORHY_OK, _rl.ORVORHY_E_STOPPED):
        raise _failed("ORVORhyRunSequence", code)
    return RunResult(result.stepsPlayed, result.seconds, result.annotations, result.beats,
                     result.reportPath.decode("utf-8", "replace"), code == _rl.ORVORHY_E_STOPPED)


__all__ = ["Progress", "RunResult", "Sequence", "SequenceError", "Step", "from_dict", "load", "parse", "run"]
