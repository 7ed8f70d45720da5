#!/usr/bin/env python3
"""Frequency-response sweep: a 1 mV peak-to-peak sine at frequencies from
0.67 to 150 Hz; measures amplitude and frequency of what the library streamed
at each. --scan runs the library's own continuous sweep instead and prints the
frequency it reports after every batch.

    python3 examples/python/frequency_response.py --virtual
"""
import threading

from common import arguments, mean, rising_edges, simulator

AMPLITUDE_MV = 1.0
STEPS_HZ = [0.67, 1.0, 2.0, 5.0, 10.0, 20.0, 40.0, 60.0, 100.0, 150.0]
PERIODS_PER_STEP = 3


def stepped(sim, steps):
    print("   set Hz   measured Hz   peak-to-peak mV")
    for frequency in steps:
        sim.play("sine", frequency_hz=frequency, amplitude_mv=AMPLITUDE_MV)
        recording = sim.record((PERIODS_PER_STEP + 1) / frequency)
        values = list(recording.main_mv)
        crossings = rising_edges(values, 0.0)
        periods = [(b - a) / recording.sample_rate for a, b in zip(crossings, crossings[1:])]
        measured = 1.0 / mean(periods) if periods else float("nan")
        print(f"{frequency:9.2f}   {measured:11.3f}   {max(values) - min(values):15.4f}")
    sim.stop()


def scan(sim, seconds):
    reports = []
    finished = threading.Event()

    def on_frequency(frequency):
        reports.append(frequency)
        if frequency < 0:  # the scan has reached its end
            finished.set()

    sim.on_frequency = on_frequency
    sim.frequency_scan(0.67, 150.0, seconds)
    finished.wait(seconds * 10 + 30)
    sim.stop()
    swept = [f for f in reports if f > 0]
    print(f"{len(swept)} frequency reports from {swept[0]:.3f} to {swept[-1]:.3f} Hz; "
          f"end reported: {finished.is_set()}")


def main():
    parser = arguments(__doc__.splitlines()[0])
    parser.add_argument("--scan", action="store_true", help="the library's continuous sweep")
    args = parser.parse_args()
    with simulator(args) as sim:
        if args.scan:
            scan(sim, 10 if args.quick else 30)
        else:
            stepped(sim, STEPS_HZ[::3] if args.quick else STEPS_HZ)


if __name__ == "__main__":
    main()
