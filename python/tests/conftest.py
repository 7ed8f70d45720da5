"""Fixtures: a virtual simulator (orvo-sim, from ORVO_SIM or the build tree) in
its own temporary directory, and the library connected to it."""
import time

import pytest

import orvo
import orvo.virtual

# Generous bounds for waits on conditions: the machines that run the tests are
# shared and may be slow; a wait ends as soon as its condition holds.
WAIT_S = 30.0
POLL_S = 0.01


def wait_for(condition, timeout_s=WAIT_S):
    """Re-checks condition() until it holds; its last value once timeout_s passed."""
    deadline = time.monotonic() + timeout_s
    while not condition():
        if time.monotonic() > deadline:
            return bool(condition())
        time.sleep(POLL_S)
    return True


@pytest.fixture
def device():
    """A fast virtual simulator: it asks for the next batch as soon as one arrived."""
    with orvo.virtual.VirtualDevice(fast=True) as virtual:
        yield virtual


@pytest.fixture
def sim(device):
    """The library connected to the virtual simulator, with the parameters at
    their defaults: the library keeps them for the life of the process."""
    with device.simulator() as connected:
        connected.reset()
        connected.set_loop(True)
        yield connected
