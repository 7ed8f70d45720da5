"""Playing functions with parameters, changing them while playing, recording
what the library streamed and comparing it with what the device played."""
import warnings
from pathlib import Path

import pytest

import orvo
from conftest import WAIT_S
from signal_checks import MAIN_CODES_PER_MV, dc_code, find_run, rising_crossings

CODE_MV = 1.0 / MAIN_CODES_PER_MV


@pytest.mark.parametrize(
    "function, params, expected",
    [
        ("ecg", {"bpm": 72, "amplitude_mv": 1.5, "st_mv": 0.2},
         {"frequency_hz": 1.2, "bpm": 72, "amplitude_mv": 1.5, "st_mv": 0.2}),
        ("ecg-no-p", {"qrs_duration_ms": 80, "qt_interval_ms": 400, "t_wave_mv": 0.3},
         {"qrs_duration_ms": 80, "qt_interval_ms": 400, "t_wave_mv": 0.3}),
        (orvo.Function.PULSE, {"frequency_hz": 2, "pulse_width_ms": 50}, {"frequency_hz": 2, "pulse_width_ms": 50}),
        (3, {"noise_type": 1, "noise_amplitude_mv": 0.5}, {"noise_type": 1, "noise_amplitude_mv": 0.5}),
        ("sine", {"pacing_amplitude_mv": 100, "pacing_duration_ms": 1.0, "pacing_rate_ppm": 120},
         {"pacing_amplitude_mv": 100, "pacing_duration_ms": 1.0, "pacing_rate_ppm": 120}),
        ("ecg", {"pr_interval_ms": 40}, {"pr_interval_ms": 40, "p_duration_ms": 40}),
    ],
)
def test_play_sets_the_parameters_and_starts_the_function(sim, function, params, expected):
    sim.play(function, **params)
    assert sim.is_playing
    assert sim.output_function is orvo.to_function(function)
    for name, value in expected.items():
        assert sim.get(name) == pytest.approx(value), name


def test_recorded_sine_has_the_set_amplitude_and_frequency(sim):
    sim.play("sine", frequency_hz=10.0, amplitude_mv=2.0)  # peak-to-peak
    recording = sim.record(0.5)
    assert recording.sample_rate == 40000 and len(recording) == 20000
    assert max(recording.main_mv) == pytest.approx(1.0, abs=CODE_MV)
    assert min(recording.main_mv) == pytest.approx(-1.0, abs=CODE_MV)
    crossings = rising_crossings(list(recording.main_mv), 0.0)
    assert len(crossings) in (4, 5)  # 4 when the recording starts on a crossing
    assert all(b - a == pytest.approx(4000, abs=1) for a, b in zip(crossings, crossings[1:]))
    assert set(recording.dc_mv) == {0.0}


def test_bpm_is_the_ecg_rate_in_beats_per_minute(sim):
    sim.play("ecg-no-p", bpm=120, amplitude_mv=1.0)
    recording = sim.record(2.6)
    beats = rising_crossings(list(recording.main_mv), 0.5)
    assert len(beats) in (5, 6)  # depending on where in a beat the recording starts
    assert all(b - a == pytest.approx(20000, abs=1) for a, b in zip(beats, beats[1:]))  # 0.5 s


def test_the_device_played_exactly_what_the_library_streamed(device, sim):
    sim.play("triangle", frequency_hz=7.0, amplitude_mv=3.0, pacing_amplitude_mv=50.0, pacing_rate_ppm=300)
    recording = sim.record(0.5)
    sim.stop()
    # The device receives the main code truncated toward zero and the DC code
    # of the DC value.
    streamed = [(int(main), dc_code(dc)) for main, dc in zip(recording.main_codes, recording.dc_mv)]
    assert any(dc != dc_code(0.0) for _, dc in streamed)  # the pacing pulses are in it
    assert device.wait_until(lambda: find_run(device.played(), streamed) >= 0, WAIT_S)


def test_a_change_while_playing_takes_over_at_the_end_of_the_period(sim):
    sim.play("sine", frequency_hz=10.0, amplitude_mv=2.0)
    sim.set(amplitude_mv=1.0)
    assert sim.get("amplitude_mv") == 1.0
    recording = sim.record(0.5)
    later = recording.main_mv[8000:]  # the period in play when set() ran has ended
    assert max(later) == pytest.approx(0.5, abs=CODE_MV)


def test_stop_ends_the_stream(sim):
    sim.play("square", frequency_hz=1.0)
    sim.stop()
    assert not sim.is_playing
    assert sim.output_function is orvo.Function.OFF
    with pytest.raises(orvo.StateError, match="nothing is playing"):
        sim.record(0.1)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda sim: sim.play("ecg", volume=3), TypeError, "unexpected keyword argument 'volume'"),
        (lambda sim: sim.set(volume=3), TypeError, "unknown parameter"),
        (lambda sim: sim.play("ecg", bpm=60, frequency_hz=1.0), TypeError, "not both"),
        (lambda sim: sim.play("ekg"), ValueError, "unknown output function"),
        (lambda sim: sim.play(19), ValueError, "no output function has code 19"),
        (lambda sim: sim.set(amplitude_mv="loud"), TypeError, "takes a float"),
        (lambda sim: sim.set(pacing_synchronized=False), ValueError, "pacing_rate_ppm"),
    ],
)
def test_bad_arguments_are_refused_before_any_call(sim, call, error, message):
    with pytest.raises(error, match=message):
        call(sim)
    assert not sim.is_playing


def test_function_names_follow_orvoctl():
    assert orvo.function_names() == [
        "off", "sine", "triangle", "square", "pulse", "triangle-pulse", "exp-decay", "ecg-no-p", "ecg",
        "iec227", "iec251", "qrs-notched", "qrs-single", "bipolar-exp", "file", "dc-sweep", "iec247",
        "ane20000", "file-with-dc",
    ]
    assert orvo.to_function("ECG_NO_P") is orvo.Function.ECG_NO_P
    assert str(orvo.Function.FILE_WITH_DC) == "file-with-dc"


@pytest.mark.parametrize(
    "function, params, message",
    [
        ("ecg", dict(amplitude_mv=7), "amplitude_mv=7 is outside -5..5 mV for ecg"),
        ("ecg", dict(bpm=400), "bpm=400 is outside 1.02..360 beats/min for ecg"),
        ("iec227", dict(special_waveform=12), "special_waveform=12 is outside 0..9 for iec227"),
        ("pulse", dict(frequency_hz=6), "frequency_hz=6 is outside 0.017..5 Hz for pulse"),
        ("sine", dict(overshoot_amplitude_mv=-1), "overshoot_amplitude_mv=-1 is outside 0..5 mV"),
        ("ecg", dict(bpm=360), "ecg at 360 beats/min: its beat (PR 160 ms + QT 350 ms) lasts 510 ms and fits up "
                               "to 117.6 beats/min; above it the beat is cut"),
        ("ecg-no-p", dict(bpm=300), "ecg-no-p at 300 beats/min: its beat (10 ms, QRS 100 ms and the shortest T "
                                    "wave, 160 ms) lasts 270 ms and fits up to 222.2 beats/min"),
    ],
)
def test_play_refuses_what_it_would_not_play_as_asked_and_sets_nothing(sim, function, params, message):
    """These played something else without a word: 5 mV, 6 Hz, a flat line,
    5 Hz, and at 360 beats/min an ECG of P waves only."""
    with pytest.raises(orvo.RangeError) as refused:
        sim.play(function, **params)
    assert f"play('{function}'): {message}" in str(refused.value)
    assert not sim.is_playing
    assert sim.get("amplitude_mv") == 1.0 and sim.get("frequency_hz") == 1.0


def test_allow_overlap_plays_the_cut_beat_with_a_warning(sim):
    with pytest.warns(orvo.BeatCutWarning, match="fits up to 117.6 beats/min; the rest of each beat is cut"):
        sim.play("ecg", bpm=360, allow_overlap=True)
    assert sim.is_playing and sim.get("bpm") == pytest.approx(360)
    sim.stop()
    # Shorter intervals fit the rate: nothing to refuse or warn about.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        sim.play("ecg", bpm=200, pr_interval_ms=100, qt_interval_ms=180)


def test_a_stand_in_table_plays_with_a_warning(sim):
    if not orvo.standard_tables_stand_in():
        pytest.skip("this liborvo has the published tables")
    with pytest.warns(orvo.StandInWarning, match="iec227: this liborvo's standard tables are stand-ins"):
        sim.play("iec227", special_waveform=2)
    assert sim.is_playing


def test_the_stream_status_counts_the_device_requests(sim):
    sim.play("sine")
    sim.record(0.5)
    status = sim.stream_status
    assert status.requests >= 0.5 * 40000 / 700
    assert status.late_requests == 0  # the fast simulator asks as soon as a batch arrived


def test_respiration_modulates_the_ecg_and_checks_its_ranges(sim):
    with pytest.raises(orvo.RangeError, match="set_respiration: rate_brpm=300 is outside 1..255"):
        sim.set_respiration(300)
    with pytest.raises(orvo.RangeError, match="impedance_ohm=700 is not one of 500, 1000, 1500, 2000, 2500"):
        sim.set_respiration(20, impedance_ohm=700)
    sim.play("ecg", bpm=60)
    steady = sim.record(2.0).main_mv
    sim.stop()
    sim.set_respiration(30, amplitude_pct=100)
    sim.play("ecg", bpm=60)
    breathing = sim.record(2.0).main_mv
    sim.stop_respiration()
    sim.stop()
    assert max(breathing) < max(steady) - 0.05  # the breath lowers the R waves


def test_standalone_takes_the_functions_the_device_keeps(sim):
    with pytest.raises(orvo.RangeError, match="iec227 cannot play standalone"):
        sim.standalone("iec227")
    with pytest.raises(orvo.RangeError, match="amplitude_mv=7 is outside"):
        sim.standalone("ecg", amplitude_mv=7)
    sim.standalone("sine", amplitude_mv=0.5)
    sim.stop_standalone()


def test_play_takes_its_parameters_as_keywords_with_type_hints():
    import inspect
    import typing

    signature = inspect.signature(orvo.Simulator.play)
    keywords = {name for name, p in signature.parameters.items() if p.kind is p.KEYWORD_ONLY}
    assert keywords == set(orvo.PARAMETERS) | {"allow_overlap"}  # every parameter of the table, by name
    assert typing.get_type_hints(orvo.Simulator.play)["return"] is type(None)
    assert (Path(orvo.__file__).parent / "py.typed").exists()
