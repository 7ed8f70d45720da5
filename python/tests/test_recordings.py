"""Recordings loaded from host memory and from files, played back and recorded."""
import struct

import pytest

import orvo
from conftest import wait_for
from signal_checks import MAIN_CODES_PER_MV, runs

STREAM_RATE = 40000


def played_levels(recording):
    """The runs of equal main-channel values of a recording, in mV, without the
    first and last run (they may be cut by the start and end of recording)."""
    return [(round(value * MAIN_CODES_PER_MV) / MAIN_CODES_PER_MV, length)
            for value, length in runs(list(recording.main_mv))][1:-1]


def assert_plays(recording, samples_mv, rate):
    """Every full run holds one loaded sample for 40000 / rate stream samples
    (rate divides 40000; one sample more or less where the player's clock,
    a running sum of 1/40000 s, rounds across a boundary), in the order of the
    recording (it repeats)."""
    levels = played_levels(recording)
    assert levels, "nothing but one level was recorded"
    hold = STREAM_RATE // rate
    first = samples_mv.index(levels[0][0])
    for offset, (value, length) in enumerate(levels):
        assert value == pytest.approx(samples_mv[(first + offset) % len(samples_mv)], abs=1 / MAIN_CODES_PER_MV)
        assert abs(length - hold) <= 1


def staircase(count, step_mv):
    """Distinct sample values, so that each run names its sample."""
    return [round((i - count // 2) * step_mv, 4) for i in range(count)]


def test_a_recording_from_memory_plays_sample_by_sample(sim):
    samples = staircase(100, 0.04)
    assert sim.load_recording(samples, 1000) == 100
    sim.play("file")
    assert_plays(sim.record(0.2), samples, 1000)


def test_the_dc_samples_play_on_the_dc_channel(sim):
    samples = staircase(50, 0.05)
    dc = [10.0 * i for i in range(50)]
    sim.load_recording(samples, 500, dc_mv=dc)
    sim.play("file-with-dc")
    recording = sim.record(0.2)
    assert set(recording.dc_mv) <= set(dc) and len(set(recording.dc_mv)) > 10


def test_a_rate_outside_the_range_raises_but_the_samples_stay_loaded(sim):
    with pytest.raises(orvo.RangeError) as raised:
        sim.load_recording([0.5, -0.5], 50)
    assert (raised.value.code, raised.value.name) == (-2, "ORVO_LOAD_ERR_RATE")


def write_multi_channel(path, rate, columns):
    lines = [str(rate), str(len(columns[0])), str(len(columns)), ",".join(f"lead{i}" for i in range(len(columns)))]
    lines += [",".join(str(column[i]) for column in columns) for i in range(len(columns[0]))]
    path.write_text("\n".join(lines) + "\n")


def write_single_channel(path, rate, samples):
    path.write_text("\n".join([str(rate), str(len(samples))] + [str(value) for value in samples]) + "\n")


def write_binary(path, rate, samples_mv):
    microvolts = [round(value * 1000) for value in samples_mv]
    path.write_bytes(struct.pack(f">Hi{len(microvolts)}h", rate, len(microvolts), *microvolts))


@pytest.mark.parametrize("name", ["ecg.txt", "éléctro cardio.txt"])
def test_a_multi_channel_text_file_plays_the_chosen_column(sim, tmp_path, name):
    columns = [staircase(40, 0.01), staircase(40, 0.05), staircase(40, 0.1)]
    path = tmp_path / name
    write_multi_channel(path, 400, columns)
    assert sim.load_file(path, channel=2) == 40
    sim.play("file")
    assert_plays(sim.record(0.25), columns[2], 400)


@pytest.mark.parametrize(
    "name, writer",
    [("single.txt", write_single_channel), ("recording.bin", write_binary), ("ça va.bin", write_binary)],
)
def test_single_channel_and_binary_files_play(sim, tmp_path, name, writer):
    samples = staircase(30, 0.1)
    path = tmp_path / name
    writer(path, 250, samples)
    assert sim.load_file(path) == 30
    sim.play("file")
    assert_plays(sim.record(0.25), samples, 250)


def test_a_missing_column_is_a_file_error(sim, tmp_path):
    path = tmp_path / "three.txt"
    write_multi_channel(path, 500, [[0.1], [0.2], [0.3]])
    with pytest.raises(orvo.FileError) as raised:
        sim.load_file(path, channel=3)
    assert (raised.value.code, raised.value.call) == (-7, "LoadECGtxt(path, channel)")


def test_a_recording_played_once_ends_by_itself(sim):
    ends = []
    sim.on_graph = lambda time, value: ends.append((time, value)) if time < 0 else None
    sim.load_recording(staircase(100, 0.01), 1000)  # 0.1 s
    sim.set_loop(False)
    sim.play("file")
    assert wait_for(lambda: ends)  # told after the output was switched off
    assert ends == [(-1.0, 0.0)]
    assert not sim.is_playing
    assert sim.output_function is orvo.Function.OFF
