#!/usr/bin/env python3
"""Replays a section of a recorded ECG (WFDB, EDF/EDF+/BDF or CSV) once,
captures what the library streamed and writes it with the played beats, so
that a monitor's detections can be compared with the reference; then reads
the written file back and checks its beats against the source's.

    python3 examples/python/replay_record.py --virtual [RECORD] [--signal MLII] [--start 20]
        [--seconds 10] [--out played.hea]
"""
import contextlib
import os
import tempfile

from common import arguments, orvo, simulator

DEFAULT_RECORD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data",
                              "recordings", "100s.hea")
BATCH_S = 700 / 40000  # the library streams whole batches


def main():
    parser = arguments(__doc__.splitlines()[0])
    parser.add_argument("record", nargs="?", default=DEFAULT_RECORD, help="WFDB header, EDF/BDF or CSV file")
    parser.add_argument("--signal", help="signal name or index (default: the first voltage)")
    parser.add_argument("--start", type=float, default=20.0, help="seconds into the record")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of the section")
    parser.add_argument("--out", help="NAME.hea, NAME.edf or NAME.csv (default: a temporary NAME.hea)")
    args = parser.parse_args()
    seconds = 5.0 if args.quick else args.seconds
    with contextlib.ExitStack() as stack:
        out = args.out or os.path.join(stack.enter_context(tempfile.TemporaryDirectory()), "played.hea")
        replay(args, seconds, out)


def replay(args, seconds, out):
    with orvo.read_record(args.record) as record, simulator(args) as sim:
        print(f"{os.path.basename(args.record)}: {record.format}, {len(record.signals)} signals, "
              f"{record.duration_s:.3f} s, {record.beat_count} beats")
        capture = sim.capture(seconds + BATCH_S)     # before the output starts
        played = sim.play_record(record, signal=args.signal, start=args.start, seconds=seconds)
        print(f"played {record.signals[played.signal].name} from {played.start_s:g} s for {played.seconds:g} s: "
              f"{played.source_rate:g} -> {played.rate:g} samples/s")
        captured = capture.wait(timeout=seconds * 10 + 10)
        capture.write(out, played)
        print(f"captured {captured} samples ({captured / capture.sample_rate:.3f} s); wrote {out}")
        capture.close()

        expected = [b.time_s - played.start_s for b in record.beats
                    if played.start_s <= b.time_s < played.start_s + played.seconds]
    with orvo.read_record(out) as written:
        times = [a.onset_s for a in written.annotations]
    worst = max((abs(a - b) for a, b in zip(times, expected)), default=0.0)
    print(f"beats in the section: {len(expected)}; written: {len(times)}; "
          f"largest time difference {worst * 1000:.3f} ms")


if __name__ == "__main__":
    main()
