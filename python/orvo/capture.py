"""Playing a recording through liborvo_recordings, and capturing what the
library streamed to write it as EDF+, WFDB or CSV:

    capture = sim.capture(20.5)                  # before the output starts
    played = sim.play_record("100s.hea", signal="MLII", start=60, seconds=20)
    capture.wait()                               # the section plays once
    capture.write("played.hea", played)          # with the played beats
"""
import collections
import ctypes
import os
import time

from . import _recordings
from .recording import SAMPLE_RATE, to_array
from .records import LibraryHandle, Record, library_call, library_handle, read_record

WAIT_POLL_S = 0.01
WAIT_SLACK_S = 1.0

PlayStatus = collections.namedtuple("PlayStatus", "fed played underruns missed passes ended finished")


class PlayedSection:
    """What play_record() handed to liborvo: rate (samples/s played), count
    (samples; one pass lasts count / rate s), signal (its index), start_s and
    seconds (the section of the source), source_rate, clipped (samples beyond
    +-5 mV, which liborvo limits), loop. record is the source Record.
    status() tells how the playback goes."""

    def __init__(self, record, info):
        self.record = record
        self._info = info
        self.rate = info.rate
        self.count = info.count
        self.signal = info.signal
        self.start_s = info.start
        self.seconds = info.seconds
        self.source_rate = info.sourceRate
        self.clipped = info.clipped
        self.loop = bool(info.loop)

    def status(self):
        """A PlayStatus of the playback now: fed and played (stream samples),
        underruns (times the feeder fell behind and the ring ran dry), missed
        (samples played meanwhile, the last one held), passes, ended (fed to
        its end), finished (played to its end). A feeder that could not read
        its source raises that failure."""
        status = _recordings.PlayStatus()
        library_call("ORVORecGetPlayStatus", ctypes.byref(status))
        return PlayStatus(status.fed, status.played, status.underruns, status.missed, status.passes,
                          bool(status.ended), bool(status.finished))

    def __repr__(self):
        return (f"PlayedSection(signal {self.signal}, {self.start_s:g} s + {self.seconds:g} s, "
                f"{self.source_rate:g}/s -> {self.rate:g}/s, {self.count} samples)")


def play_record(source, signal=None, start=0.0, seconds=None, loop=False, force=False, play_rate=None,
                **read_options):
    """Loads one signal's section into liborvo and starts it (function "file").
    source: a path (opened with read_options, see orvo.read_record) or a Record."""
    if read_options and isinstance(source, Record):
        raise ValueError("read options apply to a path, not to an open Record")
    record = source if isinstance(source, Record) else read_record(source, **read_options)
    index = _choose_signal(record, signal)
    options = _recordings.PlayOptions()
    lib = _recordings.recordings_library()
    lib.ORVORecDefaultPlayOptions(ctypes.byref(options))
    options.start = float(start)
    options.seconds = float(seconds or 0.0)
    options.rate = float(play_rate or 0.0)
    options.loop = 1 if loop else 0
    options.force = 1 if force else 0
    options.startOutput = 1
    info = _recordings.PlayInfo()
    library_call("ORVORecPlay", record._handle(), index, ctypes.byref(options), ctypes.byref(info))
    return PlayedSection(record, info)


def _choose_signal(record, signal):
    """The index of signal (a name or index), or of the first voltage signal."""
    if signal is not None:
        return record.signal(signal).index
    for candidate in record.signals:
        if candidate.is_voltage:
            return candidate.index
    return 0


class Capture(LibraryHandle):
    """What liborvo streams, from its start on, held in memory (16 bytes per
    sample at 40000 samples/s) until it is full or stopped. After stop():
    len(), duration_s, main_mv and dc_mv (in mV), write(path). close() (or the
    end of a with block) releases the memory."""

    sample_rate = float(SAMPLE_RATE)
    _release = "ORVORecCaptureFree"
    _what = "the capture"

    def __init__(self, seconds, is_playing):
        self.seconds = float(seconds)
        self._is_playing = is_playing
        self._pointer = library_handle("ORVORecCaptureStart", self.seconds)
        self._length = None

    def wait(self, timeout=None):
        """Waits until the output stops by itself (a recording played once) or
        timeout seconds have passed (default: the capture's length and a second;
        a capture stops by itself when full). Then stops the capture and
        returns the samples captured."""
        limit = self.seconds + WAIT_SLACK_S if timeout is None else timeout
        deadline = time.monotonic() + limit
        while self._is_playing() and time.monotonic() < deadline:
            time.sleep(WAIT_POLL_S)
        return self.stop()

    def stop(self):
        """Stops capturing; returns the samples captured (also when called again)."""
        if self._length is None:
            self._length = library_call("ORVORecCaptureStop", self._handle())
        return self._length

    def __len__(self):
        return self.stop()

    @property
    def duration_s(self):
        return len(self) / self.sample_rate

    def _channel(self, channel):
        count = self.stop()
        buffer = (ctypes.c_double * max(count, 1))()
        read = library_call("ORVORecCaptureRead", self._handle(), channel, 0, count, buffer)
        return to_array(buffer[:read])

    @property
    def main_mv(self):
        """The main channel in mV (6400 DAC units per mV, without respiration)."""
        return self._channel(_recordings.CAPTURE_MAIN)

    @property
    def dc_mv(self):
        """The DC channel in mV."""
        return self._channel(_recordings.CAPTURE_DC)

    def write(self, path, played=None):
        """Writes the stopped capture by the file name: "NAME.edf" (EDF+),
        "NAME.hea" (WFDB record: NAME.hea, NAME.dat in format 16) or "NAME.csv".
        played (from play_record, started after this capture) adds the source's
        beats within the section, at their times here: EDF+ annotations or
        NAME.atr."""
        self.stop()
        record = played.record._handle() if played is not None else None
        info = ctypes.byref(played._info) if played is not None else None
        library_call("ORVORecCaptureWrite", self._handle(), os.fsencode(path), record, info)

    def __repr__(self):
        state = "running" if self._length is None else f"{self._length} samples"
        return f"Capture({self.seconds:g} s, {state})"


__all__ = ["Capture", "PlayedSection", "play_record"]
