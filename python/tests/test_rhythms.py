"""Rhythms from Python: the library's table, strips with their annotations,
beat-by-beat changes, and a rhythm played through the virtual simulator."""
import ctypes
import re
from pathlib import Path

import pytest

import orvo
import orvo.rhythms
from orvo import _rhythms_library
from conftest import wait_for
from header_checks import header_fields, package_fields
from signal_checks import MAIN_CODES_PER_MV


def r_peaks(samples, rate, threshold):
    """Times of the local maxima above threshold (a plain R-wave finder for
    clean signals)."""
    peaks = []
    for i in range(1, len(samples) - 1):
        if samples[i] > threshold and samples[i] >= samples[i - 1] and samples[i] > samples[i + 1]:
            peaks.append(i / rate)
    return peaks


HEADER = Path(__file__).resolve().parents[2] / "include" / "orvo_rhythms.h"
STRUCTURES = {
    "ORVORhySettingInfo": _rhythms_library.SettingInfo,
    "ORVORhyBeat": _rhythms_library.Beat,
    "ORVORhyArtifact": _rhythms_library.Artifact,
    "ORVORhyPlayOptions": _rhythms_library.PlayOptions,
    "ORVORhySequenceInfo": _rhythms_library.SequenceInfo,
    "ORVORhyStepInfo": _rhythms_library.StepInfo,
    "ORVORhyProgress": _rhythms_library.Progress,
    "ORVORhyRunOptions": _rhythms_library.RunOptions,
    "ORVORhyRunResult": _rhythms_library.RunResult,
}


@pytest.mark.skipif(not HEADER.exists(), reason="include/orvo_rhythms.h is not beside the package")
@pytest.mark.parametrize("name, structure", STRUCTURES.items())
def test_every_structure_has_the_fields_of_the_header_in_order(name, structure):
    assert package_fields(structure) == header_fields(HEADER.read_text(), name)


@pytest.mark.skipif(not HEADER.exists(), reason="include/orvo_rhythms.h is not beside the package")
def test_the_settings_structure_has_a_double_for_every_field_of_the_header():
    # The package names the fields as Python does (f_wave_hz for fWaveHz).
    fields = header_fields(HEADER.read_text(), "ORVORhySettings")
    snake = [re.sub(r"([A-Z])", r"_\1", field).lower() for field, length in fields if length is None]
    assert tuple(snake) == _rhythms_library.SETTING_FIELDS


def test_the_table_lists_every_rhythm_and_setting():
    names = orvo.rhythms.names()
    for name in ("sinus", "afib_coarse", "flutter", "bigeminy", "vt", "vf_fine", "mobitz_1", "av_block_3",
                 "paced_av", "paced_failure_to_sense", "st_depression"):
        assert name in names
    assert orvo.rhythms.describe("afib_fine")[1] == "(AFIB"
    settings = {info.name: info for info in orvo.rhythms.settings_info()}
    assert tuple(settings) == _rhythms_library.SETTING_FIELDS
    assert settings["bpm"].minimum == 10 and settings["bpm"].maximum == 350
    assert orvo.rhythms.default_settings("vt")["bpm"] == 180


def test_settings_by_name_land_in_the_fields_of_the_same_name():
    lib = _rhythms_library.library()
    for index, name in enumerate(_rhythms_library.SETTING_FIELDS):
        settings = _rhythms_library.Settings()
        lib.ORVORhyDefaultSettings(0, ctypes.byref(settings))
        info = orvo.rhythms.settings_info()[index]
        assert lib.ORVORhySetSetting(ctypes.byref(settings), name.encode(), info.maximum) == 0
        assert getattr(settings, name) == info.maximum, name


def test_a_strip_annotates_each_beat_at_its_r_wave():
    strip = orvo.rhythms.Strip().append("sinus", 10, bpm=72).append("bigeminy", 10)
    assert strip.duration_s == 20
    annotations = strip.annotations()
    labels = [(a.time_s, a.text) for a in annotations if a.mnemonic == "+"]
    assert labels == [(0.0, "(N"), (10.0, "(B")]
    beats = [a for a in annotations if a.is_beat]
    assert "".join(a.mnemonic for a in beats if a.time_s > 10)[:6] == "NVNVNV"
    main, dc = strip.render(rate=1000)
    assert len(main) == len(dc) == 20000
    peaks = r_peaks(list(main)[:10000], 1000, 0.5)
    normal = [a.time_s for a in beats if a.time_s < 10]
    assert len(peaks) == len(normal)
    for peak, beat in zip(peaks, normal):
        assert peak == pytest.approx(beat, abs=0.001)


def test_beats_change_one_by_one():
    strip = orvo.rhythms.strip("sinus", 5)
    beats = strip.beats()
    assert len(beats) == 5 and beats[0].code == 1 and beats[0].morphology == 0
    strip.set_beat(2, time_s=1.8, code=5, morphology="pvc_a", qrs_duration_ms=140, p_wave_mv=0.0)
    changed = strip.beats()[2]
    assert changed.code == 5 and changed.fiducial_s == pytest.approx(1.8 + 0.45 * 0.14)
    strip.remove_beat(4).extend(1.0).add_beat(beats[0], time_s=5.5)
    assert [round(b.time_s, 3) for b in strip.beats()][-1] == 5.5
    strip.add_note(0.5, "edited")
    assert any(a.mnemonic == '"' and a.text == "edited" for a in strip.annotations())
    with pytest.raises(TypeError):
        strip.set_beat(0, fiducial_s=1.0)


def test_artifacts_are_annotated_as_signal_quality():
    strip = orvo.rhythms.strip("sinus", 10).add_artifact("muscle", 2, 3, amplitude_mv=0.05)
    strip.add_artifact("lead_off", 6, 2)
    quality = [(a.time_s, a.subtype, a.text) for a in strip.annotations() if a.mnemonic == "~"]
    assert quality == [(2.0, 1, "muscle"), (5.0, 0, ""), (6.0, -1, "lead_off"), (8.0, 0, "")]


def test_refusals_name_the_setting_and_its_range():
    with pytest.raises(orvo.RangeError, match="bpm 400 is outside 10..350"):
        orvo.rhythms.strip("sinus", 10, bpm=400)
    with pytest.raises(orvo.rhythms.RhythmError, match="no setting 'bmp'"):
        orvo.rhythms.strip("sinus", 10, bmp=60)
    with pytest.raises(orvo.rhythms.RhythmError, match="no rhythm 'sinus rhythm'"):
        orvo.rhythms.strip("sinus rhythm", 10)


def test_a_rhythm_plays_through_the_recording_path(sim, device):
    strip = sim.play_rhythm("paced_ventricular", 3, loop=False, bpm=60)
    assert wait_for(lambda: not sim.is_playing)
    played = device.played()
    main, dc = strip.render(rate=40000)
    assert len(played) >= len(main)
    # The device gets whole DAC codes; the player may hold a sample one stream sample longer.
    for i in range(1, len(main), 97):
        code = played[i][0]
        assert min(abs(code / MAIN_CODES_PER_MV - main[i]), abs(code / MAIN_CODES_PER_MV - main[i - 1])) <= 1.0 / 6400
    pulses = sum(1 for i in range(1, len(main)) if dc[i] > 2.5 >= dc[i - 1])
    assert pulses == sum(1 for a in strip.annotations() if a.mnemonic == "/") == 3
