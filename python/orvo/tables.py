"""The library's built-in standard test waveforms, read without a device."""
import collections
import ctypes

from . import _library
from .errors import RangeError
from .recording import doubles_from, to_array

Waveform = collections.namedtuple("Waveform", "sample_rate samples_mv")

MICROVOLTS_PER_MILLIVOLT = 1000.0
# table name -> (library getter, number of waveforms, samples in µV)
_TABLES = {
    "iec227": ("GetSpecialWave227Array", 10, True),
    "iec251": ("GetSpecialWave251Array", 16, True),
    "iec247": ("GetSpecialWave247Array", 5, False),
    "ane20000": ("GetANE20000Array", 9, True),
}


def standard_waveform(table, index):
    """One waveform of a standard table: table "iec227" (index 0..9), "iec251"
    (0..15), "iec247" (pattern 0..4) or "ane20000" (lead 0..8). Returns Waveform(sample_rate, samples_mv).
    The first request of an IEC 60601-2-47 pattern builds it (pattern 4 holds
    3.6 million samples)."""
    try:
        getter, waveforms, microvolts = _TABLES[table]
    except KeyError:
        raise ValueError(f"unknown table {table!r}; known: {', '.join(_TABLES)}") from None
    if not isinstance(index, int) or not 0 <= index < waveforms:
        raise RangeError(f"{table} index {index!r} outside 0..{waveforms - 1}", call=getter)
    count = ctypes.c_int(0)
    rate = ctypes.c_int(0)
    first = getattr(_library.library(), getter)(index, ctypes.byref(count), ctypes.byref(rate))
    if microvolts:
        samples = to_array([first[i] / MICROVOLTS_PER_MILLIVOLT for i in range(count.value)])
    else:
        samples = doubles_from(first, count.value)
    return Waveform(rate.value, samples)
