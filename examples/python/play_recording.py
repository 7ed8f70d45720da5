#!/usr/bin/env python3
"""Plays a recording once: a file (text or binary ECG recording) or, without
one, a synthetic 2-second signal from host memory; checks what the library
streamed against the samples.

    python3 examples/python/play_recording.py --virtual [--channel N] [FILE]
"""
import math
import threading

from common import arguments, simulator

SYNTHETIC_RATE = 500
SYNTHETIC_SECONDS = 2.0


def synthetic_recording():
    """A 1.2 Hz 'beat' of a narrow Gaussian on a slow sine, in mV."""
    samples = []
    for i in range(int(SYNTHETIC_RATE * SYNTHETIC_SECONDS)):
        t = i / SYNTHETIC_RATE
        beat = math.exp(-((t % (1 / 1.2)) - 0.2) ** 2 / (2 * 0.01**2))
        samples.append(round(0.1 * math.sin(2 * math.pi * 0.5 * t) + beat, 3))
    return samples


def main():
    parser = arguments(__doc__.splitlines()[0])
    parser.add_argument("file", nargs="?", help="recording file (.txt or .bin)")
    parser.add_argument("--channel", type=int, help="column of a multi-channel text file")
    args = parser.parse_args()

    ended = threading.Event()
    with simulator(args) as sim:
        sim.on_graph = lambda time, value: ended.set() if time < 0 else None
        if args.file:
            count = sim.load_file(args.file, channel=args.channel)
            print(f"loaded {count} samples from {args.file}")
            samples = None
        else:
            samples = synthetic_recording()
            sim.load_recording(samples, SYNTHETIC_RATE)
            print(f"loaded {len(samples)} synthetic samples at {SYNTHETIC_RATE}/s")
        # Loop while recording, so that a fast device cannot finish the
        # recording before the capture starts; then let it end after this pass.
        sim.set_loop(True)
        sim.play("file")
        recording = sim.record(0.5)
        sim.set_loop(False)
        ended.wait(600)
        sim.set_loop(True)
        print(f"playback ended: {ended.is_set()}; recorded {recording.duration_s:.2f} s, "
              f"{min(recording.main_mv):.3f}..{max(recording.main_mv):.3f} mV")
        if samples is not None:
            loaded = {round(value * 6400) for value in samples}
            streamed = {round(value * 6400) for value in recording.main_mv}
            print(f"every streamed value is a loaded sample: {streamed <= loaded}")


if __name__ == "__main__":
    main()
