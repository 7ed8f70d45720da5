"""What the library streamed, as recorded into host buffers, and the sample
arrays the package hands out (numpy when it is installed, array otherwise)."""
import array
import ctypes
import math

try:
    import numpy
except ImportError:  # numpy is optional
    numpy = None

SAMPLE_RATE = 40000           # samples per second while streaming
MAIN_CODES_PER_MV = 6400.0    # main-channel DAC codes per millivolt


def to_array(values):
    """values as a numpy array of float64 when numpy is there, else array('d')."""
    if numpy is not None:
        return numpy.asarray(values, dtype=numpy.float64)
    return array.array("d", values)


def double_buffer(values):
    """A ctypes array of doubles holding values (any sequence of numbers)."""
    if numpy is not None and isinstance(values, numpy.ndarray):
        values = numpy.ascontiguousarray(values, dtype=numpy.float64)
        buffer = (ctypes.c_double * len(values))()
        ctypes.memmove(buffer, values.ctypes.data, values.nbytes)
        return buffer
    data = array.array("d", values)
    buffer = (ctypes.c_double * len(data))()
    if data:
        ctypes.memmove(buffer, data.buffer_info()[0], len(data) * data.itemsize)
    return buffer


def sentinel_buffer(length):
    """A ctypes array of length doubles, all NaN: the pump never stores a NaN,
    so the first NaN marks how far it got."""
    data = array.array("d", [math.nan]) * length
    buffer = (ctypes.c_double * length)()
    ctypes.memmove(buffer, data.buffer_info()[0], length * data.itemsize)
    return buffer


def doubles_from(buffer, length):
    """The first length doubles of a ctypes buffer, as to_array() gives them."""
    data = array.array("d")
    data.frombytes(ctypes.string_at(buffer, length * data.itemsize))
    return to_array(data)


def filled_length(buffer):
    """Number of leading values of a sentinel buffer the pump has written."""
    low, high = 0, len(buffer)
    while low < high:
        middle = (low + high) // 2
        if math.isnan(buffer[middle]):
            high = middle
        else:
            low = middle + 1
    return low


class Recording:
    """Samples the library streamed, from the start of a record() call.

    sample_rate: samples per second (40000).
    main_codes: main-channel values in DAC codes before truncation (what the
        device receives is the code truncated toward zero).
    main_mv: the same in millivolts (codes / 6400; with respiration enabled the
        codes are scaled for the impedance attenuation).
    dc_mv: DC-channel values in millivolts (pacing pulses, DC offsets).
    """

    def __init__(self, main_codes, dc_mv, sample_rate=SAMPLE_RATE):
        self.sample_rate = sample_rate
        self.main_codes = to_array(main_codes)
        if numpy is not None:
            self.main_mv = self.main_codes / MAIN_CODES_PER_MV
        else:
            self.main_mv = array.array("d", (code / MAIN_CODES_PER_MV for code in self.main_codes))
        self.dc_mv = to_array(dc_mv)

    def __len__(self):
        return len(self.main_codes)

    @property
    def duration_s(self):
        return len(self) / self.sample_rate

    def __repr__(self):
        return f"Recording({len(self)} samples at {self.sample_rate}/s)"
