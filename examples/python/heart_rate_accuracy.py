#!/usr/bin/env python3
"""Heart-rate accuracy over 30..300 bpm: plays the ECG at each rate, records
what the library streamed and measures the rate from the R waves.

    python3 examples/python/heart_rate_accuracy.py --virtual
"""
from common import arguments, mean, rising_edges, simulator

import orvo

AMPLITUDE_MV = 1.0
BEATS_PER_STEP = 4
# The whole beat of ecg-no-p (10 ms, the QRS, a T wave of at least 160 ms)
# must fit the 200 ms of 300 bpm: play() refuses a beat that would be cut.
QRS_MS = 30


def measure_bpm(sim, bpm):
    sim.play("ecg-no-p", bpm=bpm, amplitude_mv=AMPLITUDE_MV, qrs_duration_ms=QRS_MS)
    recording = sim.record((BEATS_PER_STEP + 1) * 60.0 / bpm)
    beats = rising_edges(list(recording.main_mv), AMPLITUDE_MV / 2)
    intervals = [b - a for a, b in zip(beats, beats[1:])]
    return 60.0 * recording.sample_rate / mean(intervals)


def main():
    args = arguments(__doc__.splitlines()[0]).parse_args()
    rates = [30, 120, 300] if args.quick else list(range(30, 301, 30))
    worst = 0.0
    with simulator(args) as sim:
        print(f"simulator {sim.serial_number}, library {orvo.library_version()}")
        print(" set bpm   measured bpm   error %")
        for bpm in rates:
            measured = measure_bpm(sim, bpm)
            error = 100.0 * (measured - bpm) / bpm
            worst = max(worst, abs(error))
            print(f"{bpm:8d}   {measured:12.3f}   {error:7.3f}")
        sim.stop()
    print(f"largest error {worst:.3f} %")


if __name__ == "__main__":
    main()
