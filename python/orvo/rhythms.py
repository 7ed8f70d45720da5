"""Rhythms with their ground truth (liborvo_rhythms): strips of beats composed
from the ECG model's shape parameters, their samples, and the annotation of
every beat and rhythm change.

    import orvo.rhythms
    strip = orvo.rhythms.Strip().append("sinus", 10, bpm=72).append("afib_coarse", 20)
    main_mv, dc_mv = strip.render(rate=1000)
    for a in strip.annotations():
        print(a.time_s, a.mnemonic, a.text)

`with orvo.Simulator(...) as sim: sim.play_rhythm(strip)` plays it;
docs/rhythms.md describes every rhythm and setting.
"""
import collections
import ctypes

from . import _rhythms_library as _rl
from .errors import NoDeviceError, OrvoError, RangeError
from .recording import to_array

Annotation = collections.namedtuple("Annotation", "time_s code mnemonic subtype text is_beat")
Annotation.__doc__ = """One annotation: its time (s from the strip start), WFDB code and mnemonic
("N", "V", "+" for a rhythm change, "~" for signal quality), subtype, text (the
rhythm label, a note) and whether it is a beat."""

SettingInfo = collections.namedtuple("SettingInfo", "name unit minimum maximum description")

ARTIFACTS = ("muscle", "electrode_motion", "baseline_wander", "mains", "lead_off")

# The beat fields by their Python names (ms and mV as in the C struct).
_BEAT_FIELDS = {
    "time_s": "time", "code": "code", "morphology": "morphology", "qrs_duration_ms": "qrsDurationMs",
    "amplitude_mv": "amplitudeMv", "st_mv": "stMv", "st_duration_ms": "stDurationMs", "t_wave_mv": "tWaveMv",
    "t_duration_ms": "tDurationMs", "p_wave_mv": "pWaveMv", "p_duration_ms": "pDurationMs",
    "pr_interval_ms": "prIntervalMs", "atrial_pacing_mv": "atrialPacingMv",
    "ventricular_pacing_mv": "ventricularPacingMv", "pacing_width_ms": "pacingWidthMs",
    "overshoot_mv": "overshootMv", "overshoot_ms": "overshootMs", "fiducial_s": "fiducial",
}
Beat = collections.namedtuple("Beat", list(_BEAT_FIELDS))
Beat.__doc__ = """One beat: QRS onset (time_s), annotation code, QRS shape (MORPHOLOGIES),
its widths and heights, its P wave (pr_interval_ms from the P onset to the
QRS onset), pacing pulses, and the annotated instant (fiducial_s, read only)."""

MORPHOLOGIES = ("normal", "lbbb", "rbbb", "pvc_a", "pvc_b", "paced", "fusion")


class RhythmError(OrvoError):
    """liborvo_rhythms refused a call; code is its ORVORHY_E_... result."""


def _lib():
    return _rl.library()


def _raise(call, code):
    lib = _lib()
    message = lib.ORVORhyLastError().decode("utf-8", "replace")
    kind = RangeError if code in (_rl.ORVORHY_E_RANGE, _rl.ORVORHY_E_TOO_LONG) else RhythmError
    raise kind(f"{call} failed ({code}): {message}", code=code, call=call)


def check(call, result):
    """Returns result when it is not negative, else raises naming the reason."""
    if result < 0:
        _raise(call, result)
    return result


def names():
    """Every rhythm name, in the library's order."""
    lib = _lib()
    return [lib.ORVORhyRhythmName(i).decode() for i in range(lib.ORVORhyRhythmCount())]


def describe(rhythm):
    """(description, WFDB rhythm label) of a rhythm."""
    lib = _lib()
    index = _rhythm_number(rhythm)
    return lib.ORVORhyRhythmDescription(index).decode(), lib.ORVORhyRhythmLabel(index).decode()


def settings_info():
    """Every setting: name, unit, range and description."""
    lib = _lib()
    infos = []
    for i in range(lib.ORVORhySettingCount()):
        info = _rl.SettingInfo()
        check("ORVORhyGetSettingInfo", lib.ORVORhyGetSettingInfo(i, ctypes.byref(info)))
        infos.append(SettingInfo(info.name.decode(), info.unit.decode(), info.minimum, info.maximum,
                                 info.description.decode()))
    return infos


def _rhythm_number(rhythm):
    if isinstance(rhythm, int) and not isinstance(rhythm, bool):
        return rhythm
    return check("ORVORhyFindRhythm", _lib().ORVORhyFindRhythm(str(rhythm).encode()))


def default_settings(rhythm):
    """The rhythm's defaults as a dict of setting name -> value."""
    settings = _settings(rhythm, {})
    return {name: getattr(settings, name) for name in _rl.SETTING_FIELDS}


def _settings(rhythm, values):
    lib = _lib()
    settings = _rl.Settings()
    check("ORVORhyDefaultSettings", lib.ORVORhyDefaultSettings(_rhythm_number(rhythm), ctypes.byref(settings)))
    for name, value in values.items():
        if isinstance(value, bool):
            value = 1.0 if value else 0.0
        check(f"ORVORhySetSetting({name})", lib.ORVORhySetSetting(ctypes.byref(settings), name.encode(), float(value)))
    return settings


def _annotation(raw):
    lib = _lib()
    return Annotation(raw.onset, raw.code, lib.ORVORecAnnotationCodeName(raw.code).decode(), raw.subtype,
                      raw.text.decode("utf-8", "replace"), bool(raw.isBeat))


class Strip(_rl.Handle):
    """A strip being composed: rhythms one after another, beats changed one by
    one, artifacts and notes laid over it. Methods that add return the strip."""

    _free = "ORVORhyStripFree"

    def __init__(self):
        super().__init__(_lib().ORVORhyStripCreate())
        if not self._handle:
            raise MemoryError("ORVORhyStripCreate")

    @property
    def duration_s(self):
        return _lib().ORVORhyStripDuration(self.handle)

    def append(self, rhythm, seconds, **settings):
        """Appends seconds of a rhythm (a name of names()) with settings by
        name (bpm=..., qrs_duration_ms=...; settings_info() lists them)."""
        values = _settings(rhythm, settings)
        check("ORVORhyAppendRhythm",
              _lib().ORVORhyAppendRhythm(self.handle, _rhythm_number(rhythm), ctypes.byref(values), float(seconds)))
        return self

    def extend(self, seconds):
        """Lengthens the strip by seconds of baseline."""
        check("ORVORhyExtend", _lib().ORVORhyExtend(self.handle, float(seconds)))
        return self

    def add_artifact(self, kind, start_s=0.0, seconds=None, amplitude_mv=0.1, frequency_hz=0.0):
        """Lays an artifact (ARTIFACTS) over the strip from start_s for seconds
        (default: to the end)."""
        lib = _lib()
        number = check("ORVORhyFindArtifact", lib.ORVORhyFindArtifact(kind.encode()))
        if seconds is None:
            seconds = self.duration_s - start_s
        artifact = _rl.Artifact(number, float(start_s), float(seconds), float(amplitude_mv), float(frequency_hz))
        check("ORVORhyAddArtifact", lib.ORVORhyAddArtifact(self.handle, ctypes.byref(artifact)))
        return self

    def add_note(self, time_s, text):
        """A note (WFDB code 22) at time_s, listed with the annotations."""
        note = _rl.Annotation(float(time_s), 0.0, 22, 0, text.encode()[:127], 0)
        check("ORVORhyAddAnnotation", _lib().ORVORhyAddAnnotation(self.handle, ctypes.byref(note)))
        return self

    def beats(self):
        """Every beat, in time order."""
        lib = _lib()
        result = []
        for i in range(check("ORVORhyBeatCount", lib.ORVORhyBeatCount(self.handle))):
            raw = _rl.Beat()
            check("ORVORhyGetBeat", lib.ORVORhyGetBeat(self.handle, i, ctypes.byref(raw)))
            result.append(Beat(*(getattr(raw, field) for field in _BEAT_FIELDS.values())))
        return result

    def set_beat(self, index, **changes):
        """Changes one beat's fields by their Beat names (the beats are then
        sorted by time again)."""
        lib = _lib()
        raw = _rl.Beat()
        check("ORVORhyGetBeat", lib.ORVORhyGetBeat(self.handle, index, ctypes.byref(raw)))
        self._fill(raw, changes)
        check("ORVORhySetBeat", lib.ORVORhySetBeat(self.handle, index, ctypes.byref(raw)))
        return self

    def add_beat(self, template, **changes):
        """Adds a beat: a copy of template (a Beat) with the changes."""
        raw = _rl.Beat(*(getattr(template, name) for name in _BEAT_FIELDS))
        self._fill(raw, changes)
        check("ORVORhyAddBeat", _lib().ORVORhyAddBeat(self.handle, ctypes.byref(raw)))
        return self

    @staticmethod
    def _fill(raw, changes):
        for name, value in changes.items():
            if name not in _BEAT_FIELDS or name == "fiducial_s":
                raise TypeError(f"a beat has no settable field {name!r}")
            if name == "morphology" and isinstance(value, str):
                value = MORPHOLOGIES.index(value)
            setattr(raw, _BEAT_FIELDS[name], value)

    def remove_beat(self, index):
        check("ORVORhyRemoveBeat", _lib().ORVORhyRemoveBeat(self.handle, index))
        return self

    def annotations(self):
        """Every annotation in time order."""
        lib = _lib()
        result = []
        for i in range(check("ORVORhyAnnotationCount", lib.ORVORhyAnnotationCount(self.handle))):
            raw = _rl.Annotation()
            check("ORVORhyGetAnnotation", lib.ORVORhyGetAnnotation(self.handle, i, ctypes.byref(raw)))
            result.append(_annotation(raw))
        return result

    def render(self, rate=1000.0):
        """(main_mv, dc_mv): the strip's samples at rate (100..40000 per s)."""
        lib = _lib()
        count = check("ORVORhySampleCount", lib.ORVORhySampleCount(self.handle, float(rate)))
        main = (ctypes.c_double * count)()
        dc = (ctypes.c_double * count)()
        check("ORVORhyRender", lib.ORVORhyRender(self.handle, float(rate), main, dc, count))
        return to_array(main), to_array(dc)


def strip(rhythm, seconds, **settings):
    """A strip of one rhythm."""
    return Strip().append(rhythm, seconds, **settings)


def play(strip, loop=True, start=True):
    """Loads the strip into liborvo at the highest rate dividing 40000 that fits
    (ORVOLoadRawData) and, with start, starts it (file, or file-with-dc when it
    has pacing pulses). Returns the samples loaded."""
    options = _rl.PlayOptions()
    _lib().ORVORhyDefaultPlayOptions(ctypes.byref(options))
    options.loop = 1 if loop else 0
    options.startOutput = 1 if start else 0
    result = _lib().ORVORhyPlay(strip.handle, ctypes.byref(options))
    if result < 0:
        code = result
        message = _lib().ORVORhyLastError().decode("utf-8", "replace")
        if code == _rl.ORVORHY_E_DEVICE:
            raise NoDeviceError(f"ORVORhyPlay failed ({code}): {message}", code=code, call="ORVORhyPlay")
        _raise("ORVORhyPlay", code)
    return result


__all__ = ["ARTIFACTS", "Annotation", "Beat", "MORPHOLOGIES", "RhythmError", "SettingInfo", "Strip",
           "default_settings", "describe", "names", "play", "settings_info", "strip"]
