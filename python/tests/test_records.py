"""Recordings in WFDB, EDF/EDF+/BDF and CSV through liborvo_recordings: read,
played on the virtual simulator, captured and written, and read back."""
import ctypes
import re
import subprocess
import sys
import os
from pathlib import Path

import pytest

import orvo
from orvo import _recordings, errors
from header_checks import header_fields, package_fields

REPOSITORY = Path(__file__).resolve().parents[2]
DATA = REPOSITORY / "tests" / "data" / "recordings"
HEADER = REPOSITORY / "include" / "orvo_recordings.h"
STREAM_RATE = 40000
MAIN_CODES_PER_MV = 6400.0
DC_STEP_MV = 2000.0 / 65535

try:
    orvo.recordings_library()
except orvo.LibraryNotFound as missing:
    pytest.skip(f"this build has no liborvo_recordings: {missing}", allow_module_level=True)

if not DATA.exists():
    pytest.skip("the test recordings are not beside the package (installed copy)", allow_module_level=True)


def record_100s(**options):
    return orvo.read_record(DATA / "100s.hea", **options)


# -- the package and the header -------------------------------------------------


def test_every_export_of_the_header_has_a_prototype_and_every_code_its_name():
    text = HEADER.read_text()
    declared = set(re.findall(r"^ORVOREC_API [^;(]*?\b(\w+)\(", text, flags=re.MULTILINE))
    assert declared == set(_recordings.PROTOTYPES)
    codes = {name: int(value) for name, value in re.findall(r"#define (ORVOREC_(?:OK|E_\w+)) \(?(-?\d+)\)?", text)}
    in_package = {name: value for name, value in vars(errors).items() if name.startswith("ORVOREC_")}
    assert in_package == codes
    for code, (kind, name, text) in errors.RECORDINGS_RESULTS.items():
        assert issubclass(kind, orvo.OrvoError) and text and getattr(errors, name) == code


STRUCTURES = {
    "ORVORecOpenOptions": _recordings.OpenOptions,
    "ORVORecInfo": _recordings.Info,
    "ORVORecSignalInfo": _recordings.SignalInfo,
    "ORVORecSegment": _recordings.Segment,
    "ORVORecAnnotation": _recordings.Annotation,
    "ORVORecPlayOptions": _recordings.PlayOptions,
    "ORVORecPlayInfo": _recordings.PlayInfo,
}


@pytest.mark.parametrize("name, structure", STRUCTURES.items())
def test_every_structure_has_the_fields_of_the_header_in_order(name, structure):
    # A field missing here would let the library write past the end of the
    # Python buffer.
    assert package_fields(structure) == header_fields(HEADER.read_text(), name)


def test_a_missing_recordings_library_is_reported_with_what_was_tried(tmp_path):
    missing = tmp_path / "liborvo_recordings.so"
    env = dict(os.environ, ORVO_RECORDINGS_LIBRARY=str(missing),
               PYTHONPATH=os.pathsep.join(filter(None, [str(REPOSITORY / "python"), os.environ.get("PYTHONPATH")])))
    result = subprocess.run([sys.executable, "-c", "import orvo; orvo.read_record('x.hea')"], env=env,
                            capture_output=True, text=True)
    assert result.returncode != 0
    assert "LibraryNotFound" in result.stderr
    assert f"ORVO_RECORDINGS_LIBRARY={missing}: no such file" in result.stderr


# -- reading --------------------------------------------------------------------


def test_a_wfdb_record_lists_its_signals_annotations_and_beats():
    with record_100s() as record:
        assert (record.format, record.duration_s) == ("WFDB", 60.0)
        assert [(s.index, s.name, s.units, s.rate, s.length, s.storage, s.gain, s.baseline, s.is_voltage)
                for s in record.signals] == [(0, "MLII", "mV", 360.0, 21600, "212", 200.0, 1024.0, True),
                                             (1, "V5", "mV", 360.0, 21600, "212", 200.0, 1024.0, True)]
        assert record.segments == [orvo.Segment(0.0, 0.0, 60.0)]
        assert (record.annotation_count, record.beat_count) == (75, 74)
        assert len(record.annotations) == 75 and not record.annotations[0].is_beat
        beats = record.beats
        assert len(beats) == 74 and {beat.name for beat in beats} <= {"N", "A", "V"}
        assert beats[0].time_s == pytest.approx(77 / 360) and (beats[0].code, beats[0].name) == (1, "N")
        assert [b.time_s for b in beats] == sorted(b.time_s for b in beats)


def test_samples_read_in_millivolts_from_gain_and_baseline():
    with record_100s() as record:
        mlii = record.signal("mlii")  # a name matches ignoring case too
        assert mlii is record.signal(0) is record.signals[0]
        whole = mlii.read_mv()
        assert len(whole) == 21600
        assert list(mlii.read_mv(100, 10)) == list(whole[100:110])
        assert list(mlii.read_physical(100, 10)) == list(whole[100:110])  # mV already
        assert whole[0] == pytest.approx((995 - 1024) / 200)  # the header's first value
        assert len(mlii.read_mv(21590)) == 10
        assert len(mlii.read_mv(21600)) == 0


def test_csv_options_and_units(tmp_path):
    headed = tmp_path / "headed.csv"
    headed.write_text("time_ms;II [uV];Resp (Ohm)\n0;100;500\n2;-250,5;501\n4;75;502\n")
    with orvo.read_record(headed) as record:
        assert record.format == "CSV"
        ii, resp = record.signals
        assert (ii.name, ii.units, ii.rate, resp.is_voltage) == ("II", "uV", 500.0, False)
        assert list(ii.read_mv()) == pytest.approx([0.1, -0.2505, 0.075])
    plain = tmp_path / "plain.txt"
    plain.write_text("1\t2\n3\t4\n")
    with orvo.read_record(plain, rate=250, units="V", delimiter="\t", header=False, time_column=False) as record:
        assert [s.rate for s in record.signals] == [250.0, 250.0]
        assert list(record.signals[1].read_mv()) == [2000.0, 4000.0]


def truncated_wfdb(directory):
    (directory / "cut.hea").write_text((DATA / "100s.hea").read_text().replace("100s", "cut"))
    (directory / "cut.dat").write_bytes((DATA / "100s.dat").read_bytes()[:999])  # 333 frames of 3 bytes
    return directory / "cut.hea"


def text_file(name, text):
    def make(directory):
        (directory / name).write_text(text)
        return directory / name
    return make


@pytest.mark.parametrize(
    "make, options, kind, name, text",
    [
        (lambda d: d / "none.hea", {}, orvo.FileError, "ORVOREC_E_OPEN", "none.hea: No such file"),
        (truncated_wfdb, {}, orvo.FileError, "ORVOREC_E_TRUNCATED", "cut.dat: holds 333 of the 21600 frames"),
        (text_file("bad.csv", "a,b\n1,x\n"), {"rate": 10}, orvo.FileError, "ORVOREC_E_DATA", "line 2"),
        (text_file("norate.csv", "a\n1\n2\n"), {}, orvo.RangeError, "ORVOREC_E_ARGUMENT", "give the sample rate"),
    ],
)
def test_bad_files_raise_naming_the_file_and_the_fault(tmp_path, make, options, kind, name, text):
    path = make(tmp_path)
    with pytest.raises(kind) as raised:
        orvo.read_record(path, **options)
    assert (raised.value.call, raised.value.name) == ("ORVORecOpen", name)
    assert text in str(raised.value)


def test_a_signal_that_is_not_a_voltage_reads_only_when_forced():
    with orvo.read_record(DATA / "test_generator_2.edf") as record:
        degrees = record.signal("sine 15 Hz")
        assert not degrees.is_voltage
        with pytest.raises(orvo.RangeError) as raised:
            degrees.read_mv(0, 10)
        assert raised.value.name == "ORVOREC_E_NOT_VOLTAGE"
        assert list(degrees.read_mv(0, 10, force=True)) == list(degrees.read_physical(0, 10))
        with pytest.raises(orvo.RangeError):
            record.signal("no such signal")
    with pytest.raises(ValueError):
        record.signals[0].read_mv()  # closed


# -- playing and capturing --------------------------------------------------------


def played_millivolts(device, count):
    played = device.played()
    assert len(played) >= count
    return [main / MAIN_CODES_PER_MV for main, _ in played[:count]], played


def resampled(samples, in_rate, out_rate, count):
    lib = orvo.recordings_library()
    source = (ctypes.c_double * len(samples))(*samples)
    out = (ctypes.c_double * count)()
    assert lib.ORVORecResample(source, len(samples), in_rate, out, count, out_rate) == 0
    return list(out)


def test_a_section_plays_once_and_resampled_back_is_the_source(device, sim):
    played = sim.play_record(DATA / "100s.hea", signal="MLII", start=20, seconds=2)
    assert (played.rate, played.count, played.signal, played.start_s, played.seconds, played.source_rate,
            played.clipped, played.loop) == (40000.0, 80000, 0, 20.0, 2.0, 360.0, 0, False)
    assert device.wait_until(lambda: not sim.is_playing, 60)
    assert device.wait_until(lambda: len(device.played()) >= 80000, 30)
    main, _ = played_millivolts(device, 80000)
    back = resampled(main, STREAM_RATE, 360, 720)
    with record_100s() as record:
        source = list(record.signal("MLII").read_mv(20 * 360, 720))
    span = max(source) - min(source)
    worst = max(abs(a - b) for a, b in zip(back[20:-20], source[20:-20]))
    assert worst < 0.01 * span


def test_a_looped_section_plays_until_stopped():
    # At the device's own pace: a fast simulator asks faster than the feeder
    # resamples, and the samples it held meanwhile would break the passes.
    with orvo.virtual.VirtualDevice() as device, device.simulator() as sim, record_100s() as record:
        sim.reset()
        played = sim.play_record(record, start=10, seconds=0.25, loop=True)
        assert played.loop and played.count == 10000
        recording = sim.record(1.0)  # four passes
        assert sim.is_playing
        status = played.status()
        sim.stop()
    assert status.underruns == 0 and status.missed == 0, status
    assert status.passes >= 4 and not status.ended
    main = list(recording.main_mv)
    # Each pass repeats the first; now and then the player's clock takes a neighbour.
    assert all(min(abs(main[i + 10000] - main[j]) for j in (i - 1, i, i + 1)) <= 1 / MAIN_CODES_PER_MV
               for i in range(1, 30000))


def test_what_is_refused_before_playing(sim):
    with pytest.raises(orvo.RangeError) as raised:
        sim.play_record(DATA / "test_generator_2.edf", signal="sine 15 Hz")
    assert raised.value.name == "ORVOREC_E_NOT_VOLTAGE"
    with pytest.raises(orvo.RangeError):
        sim.play_record(DATA / "100s.hea", start=60)
    with pytest.raises(orvo.RangeError) as raised:
        sim.play_record(DATA / "100s.hea", play_rate=50)
    assert raised.value.call == "ORVORecPlay"
    with record_100s() as record, pytest.raises(ValueError):
        sim.play_record(record, rate=100)  # read options go with a path


def test_a_capture_written_and_read_back_is_what_was_played_with_the_beats(device, sim, tmp_path):
    capture = sim.capture(5.0)
    played = sim.play_record(DATA / "100s.hea", signal="MLII", start=20, seconds=5)
    count = capture.wait(timeout=60)
    assert count == 200200 and len(capture) == count and capture.duration_s == count / STREAM_RATE
    main, samples = played_millivolts(device, 200000)
    assert max(abs(a - b) for a, b in zip(capture.main_mv, main)) <= 1 / MAIN_CODES_PER_MV
    assert set(capture.dc_mv) == {0.0}
    with record_100s() as record:
        expected = [b.time_s - 20 for b in record.beats if 20 <= b.time_s < 25]
    for name in ("played.hea", "played.edf", "played.csv"):
        capture.write(tmp_path / name, played)
        with orvo.read_record(tmp_path / name) as written:
            ecg = written.signals[0].read_mv()
            assert written.signals[0].rate == pytest.approx(STREAM_RATE)
            assert len(ecg) == count
            assert max(abs(a - b) for a, b in zip(ecg, capture.main_mv)) <= 0.5 / MAIN_CODES_PER_MV + 1e-6
            times = [a.onset_s for a in written.annotations]
            if name.endswith(".csv"):
                assert times == []
            else:
                assert times == pytest.approx(expected, abs=1e-4)
    assert (tmp_path / "played.atr").exists()
    capture.close()


def test_capture_errors_map_to_the_package_exceptions(sim, tmp_path):
    with pytest.raises(orvo.RangeError) as raised:
        sim.capture(0)
    assert (raised.value.call, raised.value.name) == ("ORVORecCaptureStart", "ORVOREC_E_ARGUMENT")
    with sim.capture(1.0) as capture:
        with pytest.raises(orvo.StateError) as raised:
            sim.capture(1.0)
        assert raised.value.name == "ORVOREC_E_DEVICE"
        sim.play("sine", frequency_hz=10)
        with pytest.raises(orvo.StateError):
            sim.record(0.1)  # liborvo records into one pair of buffers
        capture.wait()
        with pytest.raises(orvo.FileError) as raised:
            capture.write(tmp_path / "capture.wav")
        assert raised.value.name == "ORVOREC_E_FORMAT"
        with pytest.raises(orvo.FileError) as raised:
            capture.write(tmp_path / "missing" / "capture.edf")
        assert raised.value.name == "ORVOREC_E_WRITE"
    with pytest.raises(ValueError):
        capture.write(tmp_path / "closed.edf")
    sim.stop()
    empty = sim.capture(1.0)
    with pytest.raises(orvo.StateError) as raised:
        empty.write(tmp_path / "empty.edf")
    assert "nothing was captured" in str(raised.value)
    empty.close()
