"""The output functions, by code and by the names `orvoctl functions` lists."""
import enum


class Function(enum.IntEnum):
    """Output-function codes of include/orvo.h (enum OutputFunction)."""

    OFF = 0
    SINE = 1
    TRIANGLE = 2
    SQUARE = 3
    PULSE = 4
    TRIANGLE_PULSE = 5
    EXP_DECAY = 6
    ECG_NO_P = 7
    ECG = 8
    IEC227 = 9
    IEC251 = 10
    QRS_NOTCHED = 11
    QRS_SINGLE = 12
    BIPOLAR_EXP = 13
    FILE = 14
    DC_SWEEP = 15
    IEC247 = 16
    ANE20000 = 17
    FILE_WITH_DC = 18

    @property
    def label(self):
        """The function's name as `orvoctl functions` lists it ("ecg-no-p")."""
        return self.name.lower().replace("_", "-")

    def __str__(self):
        return self.label


def function_names():
    """Every function name, in code order."""
    return [function.label for function in Function]


def to_function(function):
    """A Function from a Function, a code or a name ("sine", "ecg-no-p"; also
    "ECG_NO_P" and "ecg_no_p")."""
    if isinstance(function, Function):
        return function
    if isinstance(function, bool):
        raise TypeError("an output function is a name, a code or an orvo.Function")
    if isinstance(function, int):
        try:
            return Function(function)
        except ValueError:
            raise ValueError(f"no output function has code {function} (0..18)") from None
    if isinstance(function, str):
        key = function.strip().lower().replace("_", "-")
        for candidate in Function:
            if candidate.label == key:
                return candidate
        raise ValueError(f"unknown output function {function!r}; known: {', '.join(function_names())}")
    raise TypeError("an output function is a name, a code or an orvo.Function")
