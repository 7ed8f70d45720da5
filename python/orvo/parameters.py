"""The waveform parameters by their Python names: which library call sets each,
which reads it back, and in which unit."""
from .errors import check

BPM_PER_HZ = 60.0


class Parameter:
    """One value set by one library setter and read by one getter."""

    def __init__(self, setter, getter, kind=float, doc=""):
        self.setter = setter
        self.getter = getter
        self.kind = kind
        self.doc = doc

    def convert(self, name, value):
        if isinstance(value, bool) and self.kind is not bool:
            raise TypeError(f"{name} takes a number, not {value!r}")
        try:
            return self.kind(value)
        except (TypeError, ValueError):
            raise TypeError(f"{name} takes a {self.kind.__name__}, not {value!r}") from None

    def apply(self, library, name, value):
        converted = self.convert(name, value)
        check(self.setter, getattr(library, self.setter)(converted))

    def read(self, library):
        return getattr(library, self.getter)()


class HeartRate(Parameter):
    """bpm: the frequency of the ECG functions in beats per minute (1 Hz = 60 bpm)."""

    def __init__(self):
        super().__init__("ORVOSetFrequency", "ORVOGetFrequency", float, "heart rate, beats/min (frequency x 60)")

    def apply(self, library, name, value):
        check(self.setter, library.ORVOSetFrequency(self.convert(name, value) / BPM_PER_HZ))

    def read(self, library):
        return library.ORVOGetFrequency() * BPM_PER_HZ


class NoisePart(Parameter):
    """One half of the mains-noise pair, which the library sets in one call."""

    def __init__(self, part, kind, doc):
        super().__init__("SetECG2_27_Noise", "GetECG2_27_NoiseFreq" if part == 0 else "GetECG2_27_NoiseAmp", kind, doc)
        self.part = part

    def apply(self, library, name, value):
        pair = [library.GetECG2_27_NoiseFreq(), library.GetECG2_27_NoiseAmp()]
        pair[self.part] = self.convert(name, value)
        check(self.setter, library.SetECG2_27_Noise(int(pair[0]), float(pair[1])))


class PacingSynchronized(Parameter):
    """pacing_synchronized=True paces once per waveform period; a fixed rate
    (pacing_rate_ppm) ends the synchronisation."""

    def __init__(self):
        super().__init__("ORVOSetPacingRateSynchronized", None, bool, "pace once per waveform period (True only)")

    def apply(self, library, name, value):
        if value is not True:
            raise ValueError("pacing_synchronized takes True; set pacing_rate_ppm to pace at a fixed rate")
        check(self.setter, library.ORVOSetPacingRateSynchronized())

    def read(self, library):
        raise AttributeError("the library does not report whether pacing is synchronised")


# Name -> parameter, in the order a listing shows them.
PARAMETERS = {
    "amplitude_mv": Parameter("ORVOSetAmplitude", "ORVOGetAmplitude", float, "amplitude, mV, -10..10"),
    "frequency_hz": Parameter("ORVOSetFrequency", "ORVOGetFrequency", float, "frequency, Hz, 0.017..500"),
    "bpm": HeartRate(),
    "pulse_width_ms": Parameter("ORVOSetPulseWidth", "ORVOGetPulseWidth", float, "pulse width, ms, 1..300"),
    "qrs_duration_ms": Parameter("ORVOSetQRSDuration", "ORVOGetQRSDuration", float, "QRS duration, ms, 5..200"),
    "t_wave_mv": Parameter("ORVOSetTWave", "ORVOGetTWave", float, "T-wave amplitude, mV, 0..5"),
    "p_wave_mv": Parameter("ORVOSetPWave", "ORVOGetPWave", float, "P-wave amplitude, mV, 0..2"),
    "p_duration_ms": Parameter("ORVOSetPDuration", "ORVOGetPDuration", float, "P-wave duration, ms, 50..100"),
    "pr_interval_ms": Parameter("ORVOSetPRInterval", "ORVOGetPRInterval", float, "PR interval, ms, 0..200"),
    "qt_interval_ms": Parameter("ORVOSetQTInterval", "ORVOGetQTInterval", float, "QT interval, ms, 100..900"),
    "st_mv": Parameter("ORVOSetSTDeviation", "ORVOGetSTDeviation", float, "ST deviation, mV, -2..2"),
    "st_segment_ms": Parameter("ORVOSetSTSegment", "ORVOGetSTSegment", float, "ST-segment weight, ms, 100..900"),
    "t_duration_ms": Parameter("ORVOSetTDuration", "ORVOGetTDuration", float, "T-duration weight, ms, 100..900"),
    "pacing_amplitude_mv": Parameter(
        "ORVOSetPacingAmplitude", "ORVOGetPacingAmplitude", float, "pacing amplitude, mV, -700..700 (0 = off)"
    ),
    "pacing_duration_ms": Parameter(
        "ORVOSetPacingDuration", "ORVOGetPacingDuration", float, "pacing pulse width, ms, 0.1..3"
    ),
    "pacing_rate_ppm": Parameter("ORVOSetPacingRate", "ORVOGetPacingRate", int, "fixed pacing rate, pulses/min, 10..360"),
    "pacing_synchronized": PacingSynchronized(),
    "pacing_pulse_mode": Parameter(
        "ORVOSetPacingPulseMode", "ORVOGetPacingPulseMode", int, "0 one pulse, 1/2 a second pulse 150/250 ms earlier"
    ),
    "overshoot_time_constant_ms": Parameter(
        "ORVOSetOvershootTimeConstant", "ORVOGetOvershootTimeConstant", int, "overshoot time constant, ms, 0..100"
    ),
    "overshoot_amplitude_mv": Parameter(
        "ORVOSetOvershootAmplitude", "ORVOGetOvershootAmplitude", float, "overshoot amplitude, mV, |x| 0..5"
    ),
    "special_waveform": Parameter(
        "SetSpecialWave227", "GetSpecialWave227", int, "IEC 60601-2-27 (0..9), -2-51 (0..15) or -2-47 (0..4) index"
    ),
    "ane20000_lead": Parameter("SetANE20000Lead", "GetANE20000Lead", int, "ANE20000 lead, 0..8"),
    "noise_type": NoisePart(0, int, "mains noise: 0 none, 1 50 Hz, 3 random, other 60 Hz"),
    "noise_amplitude_mv": NoisePart(1, float, "mains-noise amplitude, mV peak-to-peak, 0.01..5"),
    "drift": Parameter("SetECG2_27_AAMIDriftTest", "GetECG2_27_AAMIDriftTest", bool, "baseline drift test on"),
    "drift_amplitude_mv": Parameter(
        "SetECG2_27_AAMIDriftTestAmp", "GetECG2_27_AAMIDriftTestAmp", float, "drift amplitude, mV, 1..8"
    ),
    "drift_frequency_hz": Parameter(
        "SetECG2_27_AAMIDriftTestFreq", "GetECG2_27_AAMIDriftTestFreq", float, "drift frequency, Hz, 0.05..2"
    ),
    "baseline_reset": Parameter(
        "SetBaselineResetTest", "GetBaselineResetTest", int, "baseline-reset test: 0 off, 1..4 = 50/60/80/100 Hz"
    ),
}


def apply_parameters(library, params):
    """Sets each parameter in the order given; the first failure raises (the
    ones before it stay set)."""
    if "bpm" in params and "frequency_hz" in params:
        raise TypeError("give bpm or frequency_hz, not both")
    unknown = [name for name in params if name not in PARAMETERS]
    if unknown:
        raise TypeError(f"unknown parameter(s) {', '.join(unknown)}; known: {', '.join(PARAMETERS)}")
    for name, value in params.items():
        PARAMETERS[name].apply(library, name, value)


def read_parameter(library, name):
    try:
        parameter = PARAMETERS[name]
    except KeyError:
        raise KeyError(f"unknown parameter {name!r}; known: {', '.join(PARAMETERS)}") from None
    return parameter.read(library)
