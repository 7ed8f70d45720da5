"""What every example shares: connecting to a simulator named on the command
line, or to the virtual one (--virtual), and reading a recording."""
import argparse
import contextlib
import os
import sys

# Run from the source tree without installing the package.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))

import orvo  # noqa: E402
import orvo.virtual  # noqa: E402


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--port", type=int, help="port number (default: the first simulator found)")
    parser.add_argument("--path-format", help='device path format, e.g. "/dev/ttyACM%%d"')
    parser.add_argument("--lock-dir", help="directory of the lock files")
    parser.add_argument("--virtual", action="store_true", help="start the virtual simulator orvo-sim and use it")
    parser.add_argument("--quick", action="store_true", help="fewer and shorter steps")
    return parser


@contextlib.contextmanager
def simulator(args):
    """An open orvo.Simulator, with its parameters at their defaults."""
    with contextlib.ExitStack() as stack:
        if args.virtual:
            device = stack.enter_context(orvo.virtual.VirtualDevice(fast=True))
            sim = stack.enter_context(device.simulator())
        else:
            sim = stack.enter_context(orvo.Simulator(port=args.port, path_format=args.path_format,
                                                     lock_dir=args.lock_dir))
        sim.reset()
        yield sim


def rising_edges(values, level):
    """Sample indices where values rise through level."""
    return [i for i in range(1, len(values)) if values[i - 1] < level <= values[i]]


def mean(values):
    return sum(values) / len(values)
