"""Callbacks as Python callables: what they receive, on which thread, and
exceptions raised inside them."""
import threading

import pytest

import orvo
import orvo.virtual
from conftest import wait_for

GRAPH_STEP_S = 10 / 40000  # one in ten samples at 40000 samples/s


class Collector:
    """Keeps every call's arguments and the thread it ran on."""

    def __init__(self):
        self.calls = []
        self.threads = []
        self._lock = threading.Lock()

    def __call__(self, *args):
        with self._lock:
            self.calls.append(args)
            self.threads.append(threading.get_ident())

    def count(self):
        with self._lock:
            return len(self.calls)


def test_graph_gets_one_in_ten_samples_on_the_package_thread_never_the_librarys():
    # At the device's own pace: a fast simulator outruns any Python callback,
    # and the events it cannot take are dropped (counted) by design.
    graph = Collector()
    names = []
    with orvo.virtual.VirtualDevice(fast=False) as device, device.simulator() as sim:
        sim.reset()
        sim.on_graph = lambda *args: (graph(*args), names.append(threading.current_thread().name))
        sim.play("sine", frequency_hz=5.0, amplitude_mv=2.0)
        assert wait_for(lambda: graph.count() >= 500)
        sim.stop()
        dropped = sim.dropped_events
    times = [time for time, _ in graph.calls[:500]]
    assert times[0] == 0.0
    assert all(b - a == pytest.approx(GRAPH_STEP_S) for a, b in zip(times, times[1:]))
    assert all(-1.0 <= value <= 1.0 for _, value in graph.calls)
    # Even the first batch, built inside play(), reaches Python on the
    # package's own thread: no Python runs on a thread of the library.
    assert set(names[:500]) == {"orvo-events"}
    assert dropped == 0


def test_a_callback_slower_than_the_stream_does_not_starve_it():
    """A callback slower than the stream (and the main thread busy in Python)
    costs the callback events, counted, never the device its samples: on the
    library's thread it held up every batch, and the real-time device played
    about 10000 samples in these 6 s."""
    import time

    with orvo.virtual.VirtualDevice(fast=False) as device:
        with device.simulator(on_graph=lambda time_s, value: time.sleep(0.05)) as sim:
            dropped = sim.dropped_events
            sim.play("sine")
            deadline = time.monotonic() + 6.0
            while time.monotonic() < deadline:  # the main thread busy in Python
                sum(range(1000))
            sim.stop()
            assert sim.dropped_events > dropped
    # The whole stream, give or take what a stall of this shared machine costs.
    assert device.stats["samples"] >= 0.9 * 6 * 40000


def test_an_exception_in_a_callback_is_raised_on_the_next_call(sim):
    calls = []

    def fails_once(time, value):
        calls.append(time)
        if len(calls) == 1:
            raise RuntimeError("graph callback failed")

    sim.on_graph = fails_once
    sim.play("sine")
    assert wait_for(lambda: len(calls) > 1)
    with pytest.raises(RuntimeError, match="graph callback failed"):
        sim.set(amplitude_mv=0.5)  # raised before this call is made
    assert sim.get("amplitude_mv") == 1.0
    sim.set(amplitude_mv=0.5)
    assert sim.get("amplitude_mv") == 0.5
    assert len(calls) > 1  # the callback stays registered
    sim.stop()


@pytest.mark.parametrize("kind", [SystemExit, KeyboardInterrupt])
def test_system_exit_and_keyboard_interrupt_in_a_callback_reach_the_caller(sim, kind):
    def raises(time, value):
        raise kind(3) if kind is SystemExit else kind()

    sim.on_graph = raises
    sim.play("sine")
    with pytest.raises(kind):
        for _ in range(200):
            sim.get("amplitude_mv")  # each call first raises what a callback raised
            __import__("time").sleep(0.01)
    sim.on_graph = None
    sim.stop()


def test_close_raises_a_callback_exception_nobody_saw(device):
    with pytest.raises(KeyError):
        with device.simulator(on_function=lambda function: {}["missing"]) as sim:
            sim.frequency_scan(1.0, 10.0, 10)  # calls on_function(SINE) inside the call
    assert not orvo.library().ORVOIsConnected()


def test_a_frequency_scan_reports_its_progress(sim):
    functions = Collector()
    frequencies = Collector()
    sim.on_function = functions
    sim.on_frequency = frequencies
    sim.frequency_scan(10.0, 100.0, 10)
    assert wait_for(lambda: frequencies.count() >= 50)
    sim.stop()
    assert functions.calls[0] == (orvo.Function.SINE,)
    swept = [frequency for (frequency,) in frequencies.calls[:50]]
    assert swept == sorted(swept) and 10.0 < swept[-1] < 100.0


def test_pacing_marks_are_four_points_per_pulse(sim):
    marks = Collector()
    sim.on_pacing = marks
    sim.play("ecg", bpm=60, pacing_amplitude_mv=200.0, pacing_duration_ms=2.0, pacing_rate_ppm=300)
    assert wait_for(lambda: marks.count() >= 8)
    sim.stop()
    (t0, v0), (t1, v1), (t2, v2), (t3, v3) = marks.calls[:4]
    assert (v0, v1, v2, v3) == (0.0, 200.0, 200.0, 0.0)
    assert t0 == t1 and t2 == t3 and t2 - t1 == pytest.approx(0.002)
    assert marks.calls[4][0] - t0 == pytest.approx(0.2, abs=GRAPH_STEP_S)  # 300 pulses/min
