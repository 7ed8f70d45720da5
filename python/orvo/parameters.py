"""The waveform parameters by their Python names: which library call sets each,
which reads it back, and in which unit. Where the setter checks a range, its
setter, getter, kind and range are liborvo's own (orvo.parameter_table())."""
from . import core_tables
from .errors import check

BPM_PER_HZ = 60.0


class Parameter:
    """One value set by one library setter and read by one getter."""

    def __init__(self, setter, getter, kind=float, doc=""):
        self.setter = setter
        self.getter = getter
        self.kind = kind
        self.doc = doc
        self.info = None  # the library's row, for a parameter whose setter checks a range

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

    def __repr__(self):
        return f"{type(self).__name__}({self.setter} / {self.getter}, {self.kind.__name__}: {self.doc})"


class TableParameter(Parameter):
    """A parameter of liborvo's table: setter, getter, kind and range come from
    the loaded library. doc names the range as {range} ("-10..10") or its ends
    as {minimum} and {maximum}."""

    def __init__(self, name, doc):
        self.name = name
        self._doc = doc

    @property
    def info(self):
        """The library's row of this parameter (orvo.parameter_table())."""
        return core_tables.parameter(self.name)

    @property
    def setter(self):
        """The export that sets it, as the library's table names it."""
        return self.info.setter

    @property
    def getter(self):
        """The export that reads it back."""
        return self.info.getter

    @property
    def kind(self):
        """int when the setter takes a whole number, else float."""
        return int if self.info.whole else float

    @property
    def doc(self):
        """What it is, its unit and its range, from the library's table."""
        info = self.info
        return self._doc.format(range=core_tables.numbers_text(self.name),
                                minimum=core_tables.number_text(info.minimum),
                                maximum=core_tables.number_text(info.maximum))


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


class NoiseAmplitude(TableParameter, NoisePart):
    """The amplitude half of the mains-noise pair: a parameter of liborvo's table."""

    def __init__(self, doc):
        TableParameter.__init__(self, "noise_amplitude_mv", doc)
        self.part = 1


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
    "amplitude_mv": TableParameter("amplitude_mv", "amplitude, mV, {range}"),
    "frequency_hz": TableParameter("frequency_hz", "frequency, Hz, {range}"),
    "bpm": HeartRate(),
    "pulse_width_ms": TableParameter("pulse_width_ms", "pulse width, ms, {range}"),
    "qrs_duration_ms": TableParameter("qrs_duration_ms", "QRS duration, ms, {range}"),
    "t_wave_mv": TableParameter("t_wave_mv", "T-wave amplitude, mV, {range}"),
    "p_wave_mv": TableParameter("p_wave_mv", "P-wave amplitude, mV, {range}"),
    "p_duration_ms": TableParameter("p_duration_ms", "P-wave duration, ms, {range}"),
    "pr_interval_ms": TableParameter("pr_interval_ms", "PR interval, ms, {range}"),
    "qt_interval_ms": TableParameter("qt_interval_ms", "QT interval, ms, {range}"),
    "st_mv": TableParameter("st_mv", "ST deviation, mV, {range}"),
    "st_segment_ms": TableParameter("st_segment_ms", "ST-segment weight, ms, {range}"),
    "t_duration_ms": TableParameter("t_duration_ms", "T-duration weight, ms, {range}"),
    "pacing_amplitude_mv": TableParameter("pacing_amplitude_mv", "pacing amplitude, mV, {range} (0 = off)"),
    "pacing_duration_ms": TableParameter("pacing_duration_ms", "pacing pulse width, ms, {range}"),
    "pacing_rate_ppm": TableParameter("pacing_rate_ppm", "fixed pacing rate, pulses/min, {range}"),
    "pacing_synchronized": PacingSynchronized(),
    "pacing_pulse_mode": Parameter(
        "ORVOSetPacingPulseMode", "ORVOGetPacingPulseMode", int, "0 one pulse, 1/2 a second pulse 150/250 ms earlier"
    ),
    "overshoot_time_constant_ms": TableParameter(
        "overshoot_time_constant_ms", "overshoot time constant, ms, {range}"
    ),
    "overshoot_amplitude_mv": TableParameter(
        "overshoot_amplitude_mv", "overshoot amplitude, mV, |x| {minimum}..{maximum}"
    ),
    "special_waveform": Parameter(
        "SetSpecialWave227", "GetSpecialWave227", int, "IEC 60601-2-27 (0..9), -2-51 (0..15) or -2-47 (0..4) index"
    ),
    "ane20000_lead": TableParameter("ane20000_lead", "ANE20000 lead, {range}"),
    "noise_type": NoisePart(0, int, "mains noise: 0 none, 1 50 Hz, 3 random, other 60 Hz"),
    "noise_amplitude_mv": NoiseAmplitude("mains-noise amplitude, mV peak-to-peak, {range}"),
    "drift": Parameter("SetECG2_27_AAMIDriftTest", "GetECG2_27_AAMIDriftTest", bool, "baseline drift test on"),
    "drift_amplitude_mv": TableParameter("drift_amplitude_mv", "drift amplitude, mV, {range}"),
    "drift_frequency_hz": TableParameter("drift_frequency_hz", "drift frequency, Hz, {range}"),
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
