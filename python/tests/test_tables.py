"""The standard tables read without a device."""
import pytest

import orvo


@pytest.mark.parametrize(
    "table, index, rate, count",
    [
        ("iec227", 0, 720, None),
        ("iec251", 15, 1000, 1000),
        ("iec247", 0, 1000, None),
        ("ane20000", 0, 1000, 1000),
        ("ane20000", 8, 1000, 1000),
    ],
)
def test_each_table_gives_its_waveform_in_millivolts(table, index, rate, count):
    waveform = orvo.standard_waveform(table, index)
    assert waveform.sample_rate == rate
    assert len(waveform.samples_mv) > 0
    if count is not None:
        assert len(waveform.samples_mv) == count
    # Every table is an ECG-sized signal: millivolts, not microvolts.
    assert max(abs(v) for v in waveform.samples_mv) < 10.0


@pytest.mark.parametrize("table, index", [("iec227", 10), ("iec251", -1), ("ane20000", 9), ("ane20000", 1.0)])
def test_an_index_outside_the_table_is_a_range_error(table, index):
    with pytest.raises(orvo.RangeError):
        orvo.standard_waveform(table, index)


def test_an_unknown_table_names_the_known_ones():
    with pytest.raises(ValueError, match="ane20000"):
        orvo.standard_waveform("iec999", 0)
