"""Recordings in the formats users have -- WFDB, EDF/EDF+/BDF and CSV -- read
through liborvo_recordings:

    record = orvo.read_record("100s.hea")
    print(record.format, record.duration_s, [s.name for s in record.signals])
    mlii = record.signal("MLII").read_mv()       # numpy when installed
    beats = record.beats                         # [Beat(time_s, code, name), ...]
"""
import collections
import ctypes
import os

from . import _recordings
from .errors import FileError, check_recordings, naming_file
from .recording import to_array

Segment = collections.namedtuple("Segment", "onset_s position_s duration_s")
Segment.__doc__ = """A contiguous piece of an EDF+D/BDF+D file: where it begins in the file
(onset_s), where in the signals as read (position_s, the pieces are read back
to back) and how long it lasts."""

Annotation = collections.namedtuple("Annotation", "onset_s duration_s code is_beat text subtype")
Annotation.__doc__ = """An annotation: WFDB (code, mnemonic and auxiliary text, subtype) or EDF+ (code 0)."""

Beat = collections.namedtuple("Beat", "time_s code name")
Beat.__doc__ = """A WFDB beat annotation: seconds from the start, code (1 = N, 5 = V, ...), mnemonic."""

_HEADER_CHOICES = {None: _recordings.CSV_HEADER_DETECT, True: _recordings.CSV_HEADER_YES,
                   False: _recordings.CSV_HEADER_NO}
_DELIMITERS = {None: 0, ",": ord(","), ";": ord(";"), "\t": ord("\t")}


def _text(raw):
    return raw.decode("utf-8", errors="replace")


def _library():
    return _recordings.recordings_library()


def library_call(name, *args):
    """One call of the recordings library: a negative result raises the
    exception of RECORDINGS_RESULTS with the library's own text."""
    lib = _library()
    result = getattr(lib, name)(*args)
    if result < 0:
        check_recordings(name, result, _text(lib.ORVORecLastError()))
    return result


def library_handle(name, *args):
    """A call returning a handle: NULL raises as _call does."""
    lib = _library()
    handle = getattr(lib, name)(*args)
    if not handle:
        check_recordings(name, lib.ORVORecLastErrorCode(), _text(lib.ORVORecLastError()))
    return handle


def _open_options(rate, units, delimiter, header, time_column, annotator, verify_checksums):
    options = _recordings.OpenOptions()
    _library().ORVORecDefaultOpenOptions(ctypes.byref(options))
    options.csvRate = float(rate or 0.0)
    if delimiter not in _DELIMITERS:
        raise ValueError(f"delimiter {delimiter!r}: one of ',', ';', '\\t' or None (detect)")
    options.csvDelimiter = _DELIMITERS[delimiter]
    options.csvHeader = _HEADER_CHOICES[header if header is None else bool(header)]
    if time_column is None:
        options.csvTimeColumn = _recordings.CSV_TIME_DETECT
    elif time_column is False:
        options.csvTimeColumn = _recordings.CSV_TIME_NONE
    else:
        options.csvTimeColumn = int(time_column)
    if units is not None:
        options.csvUnits = units.encode("utf-8")
    options.annotator = (annotator or "").encode("utf-8")
    options.skipChecksums = 0 if verify_checksums else 1
    return options


class LibraryHandle:
    """A handle of liborvo_recordings, released by close(), at the end of a
    with block, or when the object goes away. Subclasses name the call that
    releases it (_release) and what it is (_what), and set _pointer."""

    _release = None
    _what = "the handle"
    _pointer = None

    def _handle(self):
        if not self._pointer:
            raise ValueError(f"{self._what} is closed")
        return self._pointer

    def close(self):
        if self._pointer:
            getattr(_library(), self._release)(self._pointer)
            self._pointer = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:  # the interpreter may be shutting down
            pass


class Signal:
    """One signal of a Record: index, name, units, storage, rate (samples/s),
    length (samples), gain and baseline (stored units per physical unit, and
    the stored value of zero), is_voltage."""

    def __init__(self, record, index, info):
        self._record = record
        self.index = index
        self.name = _text(info.name)
        self.units = _text(info.units)
        self.storage = _text(info.storage)
        self.rate = info.rate
        self.length = info.length
        self.gain = info.gain
        self.baseline = info.baseline
        self.is_voltage = bool(info.isVoltage)

    @property
    def duration_s(self):
        return self.length / self.rate if self.rate > 0 else 0.0

    def _read(self, call, first, count, *flags):
        first = int(first)
        available = max(0, self.length - first)
        count = available if count is None else min(int(count), available)
        buffer = (ctypes.c_double * max(count, 1))()
        read = library_call(call, self._record._handle(), self.index, first, count, buffer, *flags)
        return to_array(buffer[:read])

    def read_mv(self, first=0, count=None, force=False):
        """Samples first .. first + count - 1 (default: to the end) in mV, from
        V, mV, uV or nV. Other units raise RangeError unless force=True, which
        takes the values as mV. WFDB samples marked invalid read as NaN."""
        return self._read("ORVORecReadMillivolts", first, count, _recordings.FORCE if force else 0)

    def read_physical(self, first=0, count=None):
        """The same samples in the signal's own units."""
        return self._read("ORVORecReadPhysical", first, count)

    def __repr__(self):
        return f"Signal({self.index}, {self.name!r}, {self.units}, {self.rate:g}/s, {self.length} samples)"


class Record(LibraryHandle):
    """A recording opened by read_record(). The file stays open until close()
    (or the end of a with block)."""

    _release = "ORVORecClose"

    def __init__(self, path, options):
        self.path = os.fspath(path)
        self._what = f"the record {self.path}"
        self._pointer = library_handle("ORVORecOpen", os.fsencode(self.path), ctypes.byref(options))
        info = _recordings.Info()
        library_call("ORVORecGetInfo", self._pointer, ctypes.byref(info))
        self.format = _text(info.format)
        self.duration_s = info.duration
        self.annotation_count = info.annotationCount
        self.beat_count = info.beatCount
        self._segment_count = info.segmentCount
        self.signals = [self._signal_info(i) for i in range(info.signalCount)]

    def _signal_info(self, index):
        info = _recordings.SignalInfo()
        library_call("ORVORecGetSignalInfo", self._handle(), index, ctypes.byref(info))
        return Signal(self, index, info)

    def signal(self, name_or_index):
        """The signal of that name (exact, then ignoring case) or index; RangeError when there is none."""
        return self.signals[library_call("ORVORecFindSignal", self._handle(), str(name_or_index).encode("utf-8"))]

    @property
    def segments(self):
        """The contiguous pieces (one for all but EDF+D and BDF+D)."""
        pieces = []
        for index in range(self._segment_count):
            segment = _recordings.Segment()
            library_call("ORVORecGetSegment", self._handle(), index, ctypes.byref(segment))
            pieces.append(Segment(segment.onset, segment.position, segment.duration))
        return pieces

    @property
    def annotations(self):
        """Every annotation, in time order."""
        found = []
        for index in range(self.annotation_count):
            item = _recordings.Annotation()
            library_call("ORVORecGetAnnotation", self._handle(), index, ctypes.byref(item))
            found.append(Annotation(item.onset, item.duration, item.code, bool(item.isBeat), _text(item.text),
                                    item.subtype))
        return found

    @property
    def beats(self):
        """The WFDB beat annotations (QRS types), in time order."""
        count = self.beat_count
        times = (ctypes.c_double * max(count, 1))()
        codes = (ctypes.c_int32 * max(count, 1))()
        got = library_call("ORVORecGetBeats", self._handle(), 0, count, times, codes)
        names = _library().ORVORecAnnotationCodeName
        return [Beat(times[i], codes[i], _text(names(codes[i]))) for i in range(got)]

    def __repr__(self):
        return f"Record({self.path!r}, {self.format}, {len(self.signals)} signals, {self.duration_s:.3f} s)"


def read_record(path, *, rate=None, units=None, delimiter=None, header=None, time_column=None, annotator="atr",
                verify_checksums=True):
    """Opens a recording: a WFDB record (NAME.hea, or NAME when NAME.hea
    exists), EDF, EDF+ or BDF (.edf, .bdf, .rec), or CSV (.csv, .tsv, .txt).

    CSV: rate (samples/s) for a file without a time column (given with one,
    it wins); units of columns whose header names none ("mV", "uV", "V"; default
    mV); delimiter ",", ";" or "\\t" (None: detected); header True, False or None
    (detected); time_column an index, False for none, or None (detected).
    WFDB: annotator, the annotation file read for the beats (None: none);
    verify_checksums. A file that is missing, truncated or inconsistent raises
    FileError naming the file and the fault (MissingFileError, also a
    FileNotFoundError, when there is no such file)."""
    try:
        return Record(path, _open_options(rate, units, delimiter, header, time_column, annotator, verify_checksums))
    except FileError as error:
        if os.path.exists(os.fsencode(path) + b".hea"):
            raise
        raise naming_file(error, path) from None


__all__ = ["Annotation", "Beat", "LibraryHandle", "Record", "Segment", "Signal", "read_record"]
