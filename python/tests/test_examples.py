"""The Python examples run against the virtual simulator and find what they set."""
import subprocess
import sys
from pathlib import Path

import pytest

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "python"


@pytest.mark.parametrize(
    "script, arguments, expected",
    [
        # An R wave is found to the sample, so a measured rate may be off by one
        # sample in the few intervals a quick run measures: under 0.1 %.
        ("heart_rate_accuracy.py", [], ["\n     300     ", "largest error 0.0"]),
        ("pacemaker_pulse.py", ["--amplitude", "150", "--width", "2.0", "--rate", "90"],
         ["measured 150.0 mV", "measured 2.000 ms", "measured 90.00 /min"]),
        ("frequency_response.py", [], ["   150.00       150.000            1.0000"]),
        ("play_recording.py", [], ["playback ended: True", "every streamed value is a loaded sample: True"]),
    ],
)
def test_example_runs_against_the_virtual_simulator(script, arguments, expected):
    result = subprocess.run([sys.executable, str(EXAMPLES / script), "--virtual", "--quick", *arguments],
                            capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stderr
    for line in expected:
        assert line in result.stdout, result.stdout
