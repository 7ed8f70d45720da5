"""What Simulator.play() checks before it sets anything, as orvoctl does, from
liborvo's own tables (orvo.parameter_table(), orvo.function_table()): each
value within its setter's range, the amplitude and frequency the function
plays, the waveform index of its table, and an ECG beat that fits its period.
Every refusal is a RangeError naming the parameter, its range and the function."""
import warnings

from . import core_tables
from .errors import BeatCutWarning, RangeError, StandInWarning
from .functions import Function
from .parameters import BPM_PER_HZ, PARAMETERS, TableParameter, read_parameter

TOLERANCE = 1e-9
# The functions whose frequency the engine caps silently (the tables and
# recordings have their own rate; bipolar-exp always plays 1 Hz).
_FREQUENCY_FUNCTIONS = {Function.SINE, Function.TRIANGLE, Function.SQUARE, Function.PULSE, Function.TRIANGLE_PULSE,
                        Function.EXP_DECAY, Function.ECG_NO_P, Function.ECG}
_TABLE_INDEX_FUNCTIONS = {Function.IEC227, Function.IEC251, Function.IEC247}
_STAND_IN_FUNCTIONS = {Function.IEC227, Function.IEC251, Function.ANE20000}


def _refuse(function, text):
    raise RangeError(f"play({function.label!r}): {text}", call="play")


def _value(library, params, name):
    """The value play() will leave in force: the one given, else the library's."""
    return params[name] if name in params else read_parameter(library, name)


def _check_ranges(function, params):
    for name, value in params.items():
        parameter = PARAMETERS[name]
        if not isinstance(parameter, TableParameter) or isinstance(value, bool):
            continue
        info = parameter.info
        try:
            number = float(value)
        except (TypeError, ValueError):
            continue  # the parameter's own conversion says what is wrong
        if not (info.minimum - TOLERANCE <= number <= info.maximum + TOLERANCE):
            extra = "; its sign is always the opposite of the pacing pulse's" if info.magnitude else ""
            _refuse(function, f"{name}={value!r} is outside {core_tables.range_text(name)}{extra}")


def _check_amplitude(library, function, info, params):
    if info.max_amplitude_mv <= 0 or "baseline_reset" in params:
        return
    amplitude = _value(library, params, "amplitude_mv")
    if abs(amplitude) > info.max_amplitude_mv + TOLERANCE:
        limit = core_tables.number_text(info.max_amplitude_mv)
        _refuse(function, f"amplitude_mv={amplitude!r} is outside -{limit}..{limit} mV for {function.label}")


def _check_frequency(library, function, info, params):
    if function not in _FREQUENCY_FUNCTIONS or info.max_frequency_hz <= 0:
        return
    hz = params["bpm"] / BPM_PER_HZ if "bpm" in params else _value(library, params, "frequency_hz")
    if hz <= info.max_frequency_hz * (1 + TOLERANCE):
        return
    low = core_tables.parameter("frequency_hz").minimum
    if info.heart_rate:
        given = f"bpm={params['bpm']!r}" if "bpm" in params else f"frequency_hz={hz!r} ({hz * BPM_PER_HZ:g} beats/min)"
        _refuse(function, f"{given} is outside {core_tables.number_text(low * BPM_PER_HZ)}.."
                          f"{core_tables.number_text(info.max_frequency_hz * BPM_PER_HZ)} beats/min for "
                          f"{function.label}")
    _refuse(function, f"frequency_hz={hz!r} is outside {core_tables.number_text(low)}.."
                      f"{core_tables.number_text(info.max_frequency_hz)} Hz for {function.label}")


def _check_table_index(library, function, info, params):
    if function not in _TABLE_INDEX_FUNCTIONS:
        return
    index = _value(library, params, "special_waveform")
    if not 0 <= index < info.waveform_count:
        _refuse(function, f"special_waveform={index!r} is outside 0..{info.waveform_count - 1} for {function.label}")


def beat_seconds(library, function, params):
    """How long one beat of the ECG function lasts with the intervals play()
    leaves in force (ORVOGetECGBeatSeconds), and those intervals."""
    pr = _value(library, params, "pr_interval_ms")
    shortest_p = core_tables.parameter("p_duration_ms").minimum
    p = pr if pr < shortest_p else _value(library, params, "p_duration_ms")
    qrs = _value(library, params, "qrs_duration_ms")
    qt = _value(library, params, "qt_interval_ms")
    return library.ORVOGetECGBeatSeconds(int(function), float(p), float(pr), float(qrs), float(qt)), pr, qrs, qt


def _check_beat_fits(library, function, info, params, allow_overlap):
    if not info.heart_rate:
        return
    hz = params["bpm"] / BPM_PER_HZ if "bpm" in params else _value(library, params, "frequency_hz")
    seconds, pr, qrs, qt = beat_seconds(library, function, params)
    if seconds <= 0 or hz * seconds <= 1 + TOLERANCE:
        return
    if function == Function.ECG_NO_P:
        parts = f"10 ms, QRS {qrs:g} ms and the shortest T wave, 160 ms"
    else:
        parts = f"PR {pr:g} ms + " + (f"QRS {qrs:g} ms" if qt < qrs else f"QT {qt:g} ms")
    fastest = int(BPM_PER_HZ / seconds * 10) / 10
    text = (f"{function.label} at {hz * BPM_PER_HZ:g} beats/min: its beat ({parts}) lasts {seconds * 1000:g} ms "
            f"and fits up to {fastest:g} beats/min")
    if not allow_overlap:
        _refuse(function, text + "; above it the beat is cut (shorter pr_interval_ms, qt_interval_ms or "
                                 "qrs_duration_ms, allow_overlap=True to play it cut, or orvo.rhythms' sinus "
                                 "rhythm, whose intervals follow the rate)")
    warnings.warn(text + "; the rest of each beat is cut (allow_overlap=True)", BeatCutWarning, stacklevel=4)


def check_play(library, function, params, allow_overlap=False):
    """Raises RangeError for what play(function, **params) would not play as
    asked; warns (StandInWarning) when it plays a stand-in table."""
    info = core_tables.function_table()[int(function)]
    _check_ranges(function, params)
    _check_amplitude(library, function, info, params)
    _check_frequency(library, function, info, params)
    _check_table_index(library, function, info, params)
    _check_beat_fits(library, function, info, params, allow_overlap)
    if function in _STAND_IN_FUNCTIONS and library.ORVOGetStandardTablesStandIn():
        warnings.warn(f"{function.label}: this liborvo's standard tables are stand-ins, not the published "
                      "waveforms: do not certify equipment with them", StandInWarning, stacklevel=3)


def standard_tables_stand_in(library):
    """True when the loaded liborvo's IEC 60601-2-27, -2-51 and ANE20000 tables are stand-ins."""
    return bool(library.ORVOGetStandardTablesStandIn())


__all__ = ["beat_seconds", "check_play", "standard_tables_stand_in"]
