"""liborvo's own tables of the parameters its setters check and of its output
functions (ORVOGetParameterInfo, ORVOGetFunctionInfo), read once from the
loaded library: names, units, ranges, defaults, setters, caps. The package's
parameters and range messages take their numbers from here.

    orvo.parameter_table()["amplitude_mv"].maximum   # 10.0
    orvo.range_text("qrs_duration_ms")               # "5..200 ms"
"""
import collections
import ctypes

from ._library import FunctionInfo as _FunctionInfo
from ._library import ParameterInfo as _ParameterInfo
from ._library import library

ParameterInfo = collections.namedtuple(
    "ParameterInfo",
    "name unit minimum maximum initial setter getter argument range_result immediate whole magnitude",
)
ParameterInfo.__doc__ = """One parameter: its range is inclusive; immediate: a change applies at once
(else at the end of the period being played); whole: the setter takes an int;
magnitude: the range applies to the value's magnitude; argument: which argument
of the setter (1 for the first); range_result: the setter's result beyond the range."""

FunctionInfo = collections.namedtuple(
    "FunctionInfo", "code name heart_rate waveform_count standalone max_frequency_hz max_amplitude_mv"
)

_parameters = None
_functions = None


def _text(field):
    return field.decode("utf-8")


def parameter_table():
    """{name: ParameterInfo} in the library's order."""
    global _parameters
    if _parameters is None:
        lib, table, info = library(), {}, _ParameterInfo()
        while lib.ORVOGetParameterInfo(len(table), ctypes.byref(info)) == 0:
            table[_text(info.name)] = ParameterInfo(
                _text(info.name), _text(info.unit), info.minimum, info.maximum, info.initial, _text(info.setter),
                _text(info.getter), info.argument, info.rangeResult, bool(info.immediate), bool(info.whole),
                bool(info.magnitude))
        _parameters = table
    return _parameters


def function_table():
    """[FunctionInfo] by code, off first."""
    global _functions
    if _functions is None:
        lib, table, info = library(), [], _FunctionInfo()
        while lib.ORVOGetFunctionInfo(len(table), ctypes.byref(info)) == 0:
            table.append(FunctionInfo(info.code, _text(info.name), bool(info.heartRate), info.waveformCount,
                                      bool(info.standalone), info.maxFrequencyHz, info.maxAmplitudeMv))
        _functions = table
    return _functions


def function(name):
    """The FunctionInfo of an output function by its name ("ecg-no-p")."""
    for info in function_table():
        if info.name == name:
            return info
    raise KeyError(f"liborvo has no output function {name!r}")


def parameter(name):
    try:
        return parameter_table()[name]
    except KeyError:
        raise KeyError(f"liborvo has no parameter {name!r}") from None


def number_text(value):
    """A number as the library's messages write it: 0.017, 500, -2.5."""
    return f"{value:.10g}"


def numbers_text(name):
    """"-10..10": the range of a parameter without its unit. A range of magnitudes
    (the overshoot, whose sign follows the pacing pulse) runs from 0: the package
    refuses a sign the library would drop."""
    info = parameter(name)
    return f"{number_text(info.minimum)}..{number_text(info.maximum)}"


def with_unit(text, name):
    unit = parameter(name).unit
    return f"{text} {unit}" if unit else text


def range_text(name):
    """"-10..10 mV": the range of a parameter with its unit."""
    return with_unit(numbers_text(name), name)


def maximum_text(name):
    """"100 ms": the top of a parameter's range with its unit."""
    return with_unit(number_text(parameter(name).maximum), name)
