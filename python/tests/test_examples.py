"""The Python examples run against the virtual simulator and find what they set."""
import re
import subprocess
import sys
from pathlib import Path

import pytest

import orvo

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "python"


def has_recordings_library():
    try:
        orvo.recordings_library()
    except orvo.LibraryNotFound:
        return False
    return True


def literal(*texts):
    return [re.escape(text) for text in texts]


# What each example must print, as regular expressions.
@pytest.mark.parametrize(
    "script, arguments, expected",
    [
        # An R wave is found to the sample, so a measured rate may be off by one
        # sample in the few intervals a quick run measures: under 0.1 %.
        ("heart_rate_accuracy.py", [], literal("\n     300     ", "largest error 0.0")),
        ("pacemaker_pulse.py", ["--amplitude", "150", "--width", "2.0", "--rate", "90"],
         literal("measured 150.0 mV", "measured 2.000 ms", "measured 90.00 /min")),
        # 3 periods at 150 Hz span 800 samples; a crossing found to the sample
        # puts the measured frequency within 149.81..150.19 Hz.
        ("frequency_response.py", [], [r"   150\.00 +1(49\.[89]|50\.[01])\d\d +1\.0000"]),
        ("play_recording.py", [], literal("playback ended: True", "every streamed value is a loaded sample: True")),
        # The section ends within batch 286 (200200 samples); a loaded machine
        # may let the device take one more batch before the output is off.
        pytest.param("replay_record.py", [],
                     literal("played MLII from 20 s for 5 s: 360 -> 40000 samples/s") +
                     [r"captured (200200|200900) samples"] + literal("beats in the section: 6; written: 6;"),
                     marks=pytest.mark.skipif(not has_recordings_library(), reason="no liborvo_recordings")),
    ],
)
def test_example_runs_against_the_virtual_simulator(script, arguments, expected):
    result = subprocess.run([sys.executable, str(EXAMPLES / script), "--virtual", "--quick", *arguments],
                            capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stderr
    for pattern in expected:
        assert re.search(pattern, result.stdout), result.stdout
