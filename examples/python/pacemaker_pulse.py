#!/usr/bin/env python3
"""Pacemaker pulse test: paced ECG with pulses of a given amplitude, width and
rate; measures them on the DC channel of what the library streamed, and counts
the pacing marks the library reports.

    python3 examples/python/pacemaker_pulse.py --virtual --amplitude 200 --width 1.0 --rate 100
"""
import threading

from common import arguments, mean, rising_edges, simulator


def main():
    parser = arguments(__doc__.splitlines()[0])
    parser.add_argument("--amplitude", type=float, default=200.0, help="pulse amplitude, mV (-700..700)")
    parser.add_argument("--width", type=float, default=1.0, help="pulse width, ms (0.1..3)")
    parser.add_argument("--rate", type=int, default=100, help="pacing rate, pulses/min (10..360)")
    args = parser.parse_args()
    seconds = 2.0 if args.quick else 6.0

    marks = []
    lock = threading.Lock()

    def on_pacing(time, value):
        with lock:
            marks.append((time, value))

    with simulator(args) as sim:
        sim.on_pacing = on_pacing
        sim.play("ecg", bpm=60, pacing_amplitude_mv=args.amplitude, pacing_duration_ms=args.width,
                 pacing_rate_ppm=args.rate)
        recording = sim.record(seconds)
        sim.stop()

    dc = list(recording.dc_mv)
    half = args.amplitude / 2
    starts = rising_edges(dc, half) if args.amplitude > 0 else rising_edges([-v for v in dc], -half)
    widths = []
    for start in starts:
        end = start
        while end < len(dc) and abs(dc[end]) >= abs(half):
            end += 1
        if end < len(dc):
            widths.append((end - start) / recording.sample_rate * 1000.0)
    intervals = [(b - a) / recording.sample_rate for a, b in zip(starts, starts[1:])]
    peak = max(dc, key=abs)
    print(f"pulses seen: {len(starts)} in {seconds} s; pacing marks reported: {len(marks) // 4}")
    print(f"amplitude: set {args.amplitude:.1f} mV, measured {peak:.1f} mV")
    if widths:
        print(f"width:     set {args.width:.2f} ms, measured {mean(widths):.3f} ms")
    if intervals:
        print(f"rate:      set {args.rate} /min, measured {60.0 / mean(intervals):.2f} /min")


if __name__ == "__main__":
    main()
