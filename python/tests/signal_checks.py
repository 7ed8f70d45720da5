"""Independent reading of recorded and played samples."""

MAIN_CODES_PER_MV = 6400.0
DC_FULL_SCALE_MV = 1000.0
DC_CODES = 65535


def dc_code(millivolts):
    """The device's DC-channel code of a DC value: -1000..1000 mV onto 0..65535."""
    millivolts = max(-DC_FULL_SCALE_MV, min(DC_FULL_SCALE_MV, millivolts))
    return int((millivolts + DC_FULL_SCALE_MV) / (2 * DC_FULL_SCALE_MV) * DC_CODES + 0.5)


def rising_crossings(values, level):
    """Indices where values rise through level."""
    return [i for i in range(1, len(values)) if values[i - 1] < level <= values[i]]


def find_run(haystack, needle):
    """First index at which needle appears in haystack as a contiguous run, or -1."""
    first = needle[0]
    for start in range(len(haystack) - len(needle) + 1):
        if haystack[start] == first and haystack[start:start + len(needle)] == needle:
            return start
    return -1


def runs(values):
    """[(value, length)] of the runs of equal values."""
    result = []
    for value in values:
        if result and result[-1][0] == value:
            result[-1][1] += 1
        else:
            result.append([value, 1])
    return [tuple(run) for run in result]
