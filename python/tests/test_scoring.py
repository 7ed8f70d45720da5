"""Scoring from Python through liborvo_scoring: the same object as orvoctl
score --json, the properties of the comparison on MIT-BIH record 100's first
minute, the report, a run's report taking the device's output afterwards, and
the failures."""
import json
import math
import random
from pathlib import Path

import pytest

import orvo
import orvo.sequences
from orvo import scoring
from header_checks import header_fields, package_fields

REPOSITORY = Path(__file__).resolve().parents[2]
DATA = REPOSITORY / "tests" / "data" / "recordings"
HEADER = REPOSITORY / "include" / "orvo_scoring.h"
CLASSES = ["N", "S", "V", "F", "Q", "O"]

try:
    scoring.scoring_library()
except orvo.LibraryNotFound as missing:
    pytest.skip(f"this build has no liborvo_scoring: {missing}", allow_module_level=True)

if not DATA.exists():
    pytest.skip("the test recordings are not beside the package (installed copy)", allow_module_level=True)


def beats_100s():
    """(time_s, mnemonic) of record 100s's beats: 73 N and one A."""
    return [(beat.time_s, beat.name) for beat in orvo.read_record(DATA / "100s.hea").beats]


def write_csv(path, beats):
    path.write_text("time_s,label\n" + "".join(f"{time:.9f},{label}\n" for time, label in beats))
    return path


@pytest.mark.skipif(not HEADER.exists(), reason="include/orvo_scoring.h is not beside the package")
def test_options_match_the_header():
    assert package_fields(scoring.Options) == header_fields(HEADER.read_text(), "ORVOScoreOptions")


def test_a_record_against_itself_is_perfect_and_shaped_as_the_json():
    result = orvo.score(DATA / "100s.atr", DATA / "100s.atr", from_s=0)
    assert list(result)[:11] == ["reference", "test", "from_s", "to_s", "match_window_s", "qrs", "veb", "sveb",
                                 "matrix", "rr_error_rms_s", "rr_intervals"]
    assert (result["from_s"], result["to_s"], result["match_window_s"]) == (0, 60, 0.15)
    assert result["qrs"] == {"tp": 74, "fn": 0, "fp": 0, "sensitivity": 1, "positive_predictivity": 1}
    assert result["veb"] == {"tp": 0, "fn": 0, "fp": 0, "tn": 74, "sensitivity": None,
                             "positive_predictivity": None, "false_positive_rate": 0}
    assert result["sveb"]["tp"] == 1
    assert list(result["matrix"]) == CLASSES
    assert all(list(row) == CLASSES for row in result["matrix"].values())
    assert result["matrix"]["N"]["N"] == 73 and result["matrix"]["S"]["S"] == 1
    assert result["rr_error_rms_s"] == 0 and result["rr_intervals"] == 73
    assert "heart_rate" not in result


def test_deleting_k_beats_gives_k_false_negatives(tmp_path):
    beats = beats_100s()
    chosen = random.Random(7).sample(range(len(beats)), 9)
    test = write_csv(tmp_path / "test.csv", [b for i, b in enumerate(beats) if i not in chosen])
    result = orvo.score(DATA / "100s.atr", test, from_s=0)
    assert (result["qrs"]["tp"], result["qrs"]["fn"], result["qrs"]["fp"]) == (65, 9, 0)


@pytest.mark.parametrize("shift", [-0.15, -0.1, 0.07, 0.15])
def test_shifting_by_no_more_than_the_window_changes_no_count(tmp_path, shift):
    test = write_csv(tmp_path / "test.csv", [(time + shift, label) for time, label in beats_100s()])
    result = orvo.score(DATA / "100s.atr", test, from_s=0, to_s=59)
    unshifted = orvo.score(DATA / "100s.atr", DATA / "100s.atr", from_s=0, to_s=59)
    assert result["matrix"] == unshifted["matrix"]


def test_a_shift_beyond_the_window_pairs_nothing(tmp_path):
    test = write_csv(tmp_path / "test.csv", [(time + 0.151, label) for time, label in beats_100s()])
    assert orvo.score(DATA / "100s.atr", test, from_s=0)["qrs"]["tp"] == 0


def test_heart_rates_are_compared_over_the_time_since_the_previous_rate(tmp_path):
    reference = write_csv(tmp_path / "reference.csv", [(float(t), "N") for t in range(0, 61)])
    rates = tmp_path / "rates.csv"
    rates.write_text("time_s,hr_bpm\n10,60\n20,63\n30,57\n")
    result = orvo.score(reference, rates, from_s=0)
    assert result["qrs"] is None and result["matrix"] is None
    assert result["heart_rate"]["compared"] == 2
    assert result["heart_rate"]["mean_error_bpm"] == 0
    assert result["heart_rate"]["largest_error_bpm"] == 3
    assert result["heart_rate"]["largest_error_time_s"] == 20


def test_the_report_goes_beside_a_sequence_report(tmp_path):
    report = tmp_path / "report"
    report.mkdir()
    (report / "annotations.csv").write_text(
        "time_s,sample,code,mnemonic,subtype,text\n0.000000,0,28,+,0,\"(N\"\n1.000000,40000,1,N,0,\"\"\n"
        "2.000000,80000,5,V,0,\"\"\n3.000000,120000,1,N,0,\"\"\n")
    monitor = write_csv(tmp_path / "monitor.csv", [(1.01, "N"), (2.0, "N"), (3.0, "N")])
    result = orvo.score(report, monitor, from_s=0, report=report)
    assert result["matrix"]["V"]["N"] == 1
    assert json.loads((report / "score.json").read_text()) == result
    assert "V called N" in (report / "score.html").read_text()
    assert (report / "score-disagreements.csv").read_text().splitlines()[1:] == ["2.000000,2.000000,2.000000,V,N,V,N"]


def test_report_true_writes_into_the_reference_report_folder(tmp_path):
    report = tmp_path / "report"
    report.mkdir()
    (report / "annotations.csv").write_text("time_s,sample,code,mnemonic,subtype,text\n1.000000,40000,1,N,0,\"\"\n")
    monitor = write_csv(tmp_path / "monitor.csv", [(1.01, "N")])
    result = orvo.score(report, monitor, from_s=0, report=True)
    assert json.loads((report / "score.json").read_text()) == result
    with pytest.raises(ValueError, match="report folder"):
        orvo.score(DATA / "100s.atr", monitor, from_s=0, report=True)
    assert not (DATA / "score.json").exists()


SIX_SECONDS_AT_90 = {"name": "scored run", "steps": [{"rhythm": "sinus", "bpm": 90, "seconds": 6}]}


def monitor_of(report, tmp_path):
    """The report's beats as a monitor would give them: the third missed, the
    fifth called V, the others 20 ms late."""
    rows = [line.split(",") for line in (report / "annotations.csv").read_text().splitlines()[1:]]
    beats = [float(row[0]) for row in rows if row[3] == "N"]
    reported = [(time + 0.02, "V" if i == 4 else "N") for i, time in enumerate(beats) if i != 2]
    return write_csv(tmp_path / "monitor.csv", reported), beats


def test_a_run_takes_the_device_output_afterwards_and_adds_its_score(sim, tmp_path):
    result = sim.run(orvo.sequences.from_dict(SIX_SECONDS_AT_90), report=tmp_path / "report")
    report = tmp_path / "report"
    monitor, beats = monitor_of(report, tmp_path)
    assert len(beats) == 9
    score = result.add_score(monitor, from_s=0)
    assert (score["qrs"]["tp"], score["qrs"]["fn"], score["qrs"]["fp"]) == (8, 1, 0)
    assert score["matrix"]["N"]["V"] == 1
    assert json.loads((report / "score.json").read_text()) == score
    # The report's WFDB annotations hold the beats at whole samples of 25 us.
    disagreements = [float(row.split(",")[0]) for row in (report / "score-disagreements.csv").read_text().split()[1:]]
    assert disagreements == pytest.approx([beats[2], beats[4]], abs=25e-6)
    assert (report / "score-strip-01.svg").exists() and (report / "score-strip-02.svg").exists()
    assert "<p class='device-score'><a href='score.html'>" in (report / "index.html").read_text()
    with pytest.raises(orvo.RangeError, match="learning period"):
        result.add_score(monitor)


def test_a_run_without_a_report_has_no_score_to_add():
    result = orvo.sequences.RunResult(1, 6.0, 9, 9, "", False)
    with pytest.raises(ValueError, match="no report"):
        result.add_score("monitor.csv", from_s=0)


@pytest.mark.parametrize("options", [{"from_s": -1}, {"window_s": 0}, {"window_s": 2}, {"from_s": math.nan},
                                     {"from_s": 50, "to_s": 40}, {"hr_window_s": 4000}])
def test_options_out_of_range_raise_range_error(options):
    with pytest.raises(orvo.RangeError) as raised:
        orvo.score(DATA / "100s.atr", DATA / "100s.atr", **options)
    assert raised.value.code == scoring.ORVOSCORE_E_RANGE


def test_the_default_learning_period_needs_a_longer_record():
    with pytest.raises(orvo.RangeError, match="learning period"):
        orvo.score(DATA / "100s.atr", DATA / "100s.atr")


def test_a_malformed_file_raises_file_error_naming_the_line(tmp_path):
    bad = tmp_path / "bad.csv"
    bad.write_text("time_s,label\n1.0,N\n2.0,X\n")
    with pytest.raises(orvo.FileError, match=r"bad\.csv:3: 'X' is no WFDB annotation mnemonic"):
        orvo.score(DATA / "100s.atr", bad, from_s=0)
    with pytest.raises(orvo.FileError, match="missing.csv"):
        orvo.score(DATA / "100s.atr", tmp_path / "missing.csv", from_s=0)
