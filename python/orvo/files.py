"""Recording files: paths for the library's narrowing loaders, and telling
the two text formats apart."""
import os


def wide_path(path):
    """A path for the loaders that narrow each wide character to its low byte:
    one character per byte of the file-system name, so any name survives."""
    return os.fsencode(path).decode("latin-1")


def utf8_path(path):
    """A path for the UTF-8 loaders, which decode to wide characters and then
    narrow them: each byte of the name becomes the character of that value."""
    return wide_path(path).encode("utf-8")


def is_single_channel(path):
    """True for the single-channel text format: its line 4 is already a sample
    value, where the multi-channel format has the channel names."""
    try:
        with open(path, "rb") as file:
            lines = [file.readline() for _ in range(4)]
    except OSError:
        return False  # the loader reports it
    if lines[3] == b"":
        return lines[2] != b""  # one sample: no line 4 at all
    try:
        float(lines[3])
    except ValueError:
        return False
    return True
