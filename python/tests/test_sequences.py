"""Test sequences from Python: loading and checking, made from a dict, and
run on the virtual simulator with a report."""
import os
import signal
import threading
import time
from pathlib import Path

import pytest

import orvo
import orvo.sequences

SHIPPED = Path(__file__).resolve().parents[2] / "rhythms" / "sequences"

SHORT = {
    "name": "python run",
    "steps": [
        {"mark": "go"},
        {"rhythm": "sinus", "bpm": 90, "seconds": 3},
        {"repeat": 2, "steps": [{"function": "sine", "frequency_hz": 5, "amplitude_mv": 1, "seconds": 1}]},
        {"rhythm": "afib_coarse", "seconds": 3},
    ],
}


def test_shipped_sequences_load():
    files = sorted(SHIPPED.glob("*.json"))
    assert len(files) >= 6
    for path in files:
        sequence = orvo.sequences.load(path)
        assert sequence.steps and sequence.seconds > 0, path
    hr = orvo.sequences.load(SHIPPED / "heart-rate-accuracy.json")
    assert [step.parameters.split(",")[0] for step in hr.steps][:3] == ["bpm=30", "bpm=40", "bpm=60"]
    assert hr.steps[0].label == "30/min"


def test_a_sequence_made_in_python_expands_its_loops():
    sequence = orvo.sequences.from_dict(SHORT)
    assert sequence.name == "python run"
    assert [(s.kind, s.name, s.start_s, s.seconds) for s in sequence.steps] == [
        ("rhythm", "sinus", 0, 3), ("function", "sine", 3, 1), ("function", "sine", 4, 1),
        ("rhythm", "afib_coarse", 5, 3)]
    assert sequence.steps[1].label == "go"


def test_mistakes_name_the_step_and_the_key():
    with pytest.raises(orvo.sequences.SequenceError, match=r"steps\[1\]: unknown setting 'bmp'"):
        orvo.sequences.from_dict({"name": "x", "steps": [{"mark": "m"}, {"rhythm": "sinus", "bmp": 60, "seconds": 1}]})
    with pytest.raises(orvo.sequences.SequenceError, match="cannot be read"):
        orvo.sequences.load("/no/such/file.json")


def test_run_writes_the_report_of_what_was_played(sim, tmp_path):
    seen = []
    result = sim.run(orvo.sequences.from_dict(SHORT), report=tmp_path / "report", on_progress=seen.append)
    assert result.steps_played == 4 and result.seconds == 8 and not result.stopped
    assert result.report_path == str(tmp_path / "report" / "index.html")
    assert result.beats > 0 and result.annotations > result.beats
    for name in ("index.html", "recording.edf", "recording.hea", "recording.dat", "recording.atr", "annotations.csv",
                 "step-001.svg", "step-004.svg"):
        assert (tmp_path / "report" / name).exists(), name
    size = os.path.getsize(tmp_path / "report" / "recording.dat")
    assert size == 8 * 40000 * 2 * 2  # two 16-bit signals
    rows = (tmp_path / "report" / "annotations.csv").read_text().splitlines()
    assert len(rows) == result.annotations + 1
    assert seen and seen[-1].total_seconds == 8
    assert not sim.is_playing


def test_run_stops_when_the_callback_says_so(sim, tmp_path):
    sequence = orvo.sequences.from_dict({"name": "long", "steps": [{"function": "ecg", "seconds": 600}]})
    result = sim.run(sequence, report=tmp_path, on_progress=lambda p: p.seconds > 1.0)
    assert result.stopped and result.steps_played == 0
    assert 1.0 < result.seconds < 600
    assert "stopped during step 1" in (tmp_path / "index.html").read_text()


def test_an_exception_in_the_callback_stops_the_run_and_is_raised(sim, tmp_path):
    sequence = orvo.sequences.from_dict({"name": "long", "steps": [{"function": "ecg", "seconds": 600}]})

    def interrupt(progress):
        if progress.seconds > 0.5:
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        sim.run(sequence, report=tmp_path, on_progress=interrupt)
    assert not sim.is_playing
    assert (tmp_path / "index.html").exists()


def test_ctrl_c_without_a_progress_callback_stops_the_run_and_is_raised(sim, tmp_path):
    """SIGINT was honoured only after the whole sequence, whose report said "complete"."""
    sequence = orvo.sequences.from_dict({"name": "long", "steps": [{"function": "ecg", "seconds": 600}]})
    threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT)).start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        sim.run(sequence, report=tmp_path)
    assert time.monotonic() - started < 60
    assert not sim.is_playing
    assert "stopped during step 1" in (tmp_path / "index.html").read_text()
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def test_progress_counts_the_steps_from_one_as_orvoctl_does(sim):
    sequence = orvo.sequences.from_dict({"name": "two", "steps": [{"function": "sine", "seconds": 3},
                                                                  {"function": "ecg", "seconds": 3}]})
    seen = []
    sim.run(sequence, on_progress=seen.append)
    assert all(1 <= p.step <= 2 for p in seen)
    assert (seen[-1].step, seen[-1].step_count, seen[-1].seconds) == (2, 2, 6.0)  # "step 2/2", as orvoctl says
