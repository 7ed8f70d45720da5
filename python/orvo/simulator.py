"""The simulator as a Python object: connect, play with parameters, record."""
import atexit
import collections
import ctypes
import os
import threading
import time
from typing import Any, Callable, List, Optional, Union

from . import _callbacks, _library, core_tables, devices, play_checks
from . import capture as _capture
from .errors import DeviceLostError, FileError, NoDeviceError, RangeError, StateError, check, naming_file
from .files import is_single_channel, utf8_path, wide_path
from .functions import Function, to_function
from .parameters import PARAMETERS, apply_parameters, read_parameter
from .recording import SAMPLE_RATE, Recording, doubles_from, double_buffer, filled_length, sentinel_buffer

ModelInfo = collections.namedtuple("ModelInfo", "code hex_code serial_prefix serial_number")
HardwareInfo = collections.namedtuple("HardwareInfo", "info0 info1 info2 info3 info4")

CHANNEL_COUNT = 4
RECORD_POLL_S = 0.01          # how often record() looks at the buffers
RECORD_SLACK_S = 30.0         # longest time beyond the recorded length record() waits for the stream
RESPIRATION_IMPEDANCES_OHM = (500, 1000, 1500, 2000, 2500)  # the device's baseline impedances, by index
STALL_S = 1.5                 # without a new sample for this long the device counts as lost, as in orvoctl

_open_lock = threading.Lock()
_open_simulator = None


StreamStatus = collections.namedtuple("StreamStatus", "requests late_requests longest_gap_ms")
StreamStatus.__doc__ = """What the library saw of the device's data requests since the output last
started (ORVOGetStreamStatus): requests answered, those that came more than one
batch time late (the device may have run out of samples), the longest gap in ms."""

FunctionLike = Union[str, int, Function]
Number = Union[int, float]


def ensure_none_open():
    """StateError while an orvo.Simulator is open in this process."""
    with _open_lock:
        if _open_simulator is not None:
            raise StateError("an orvo.Simulator is open: the library drives one device per process")


def _check_channel(channel):
    if not isinstance(channel, int) or isinstance(channel, bool) or not 0 <= channel < CHANNEL_COUNT:
        raise RangeError(f"channel {channel!r} outside 0..3", call=None)


class Simulator:
    """The connected simulator (real or virtual), used as a context manager:

        with orvo.Simulator(port=0, path_format="/tmp/orvo/ttyACM%d", lock_dir="/tmp/orvo/lock") as sim:
            sim.play("ecg", bpm=72, amplitude_mv=1.0)

    port: a port number (ORVOConnect), or None to take the first simulator found
    (ORVOInit; needed for on_connection). path_format, lock_dir: where the ports
    and the lock files are (None: ORVO_PATH_FORMAT and ORVO_LOCK_DIR when set, as
    for orvoctl, else the system's). serial: only the simulator that reports this
    serial number ("ZRN0A3F-070042"; None: ORVO_SERIAL when set, else any); every
    candidate port is asked. timeout: seconds to wait for the connection. The
    callbacks run on a thread of the package's own, never on the library's
    (see docs/guide.md). The library is process-wide, so one Simulator can be
    open at a time.
    """

    def __init__(self, port: Optional[int] = None, path_format: Optional[str] = None,
                 lock_dir: Optional[str] = None, timeout: float = 5.0, *, serial: Optional[str] = None,
                 on_connection: Optional[Callable[[bool], Any]] = None,
                 on_graph: Optional[Callable[[float, float], Any]] = None,
                 on_pacing: Optional[Callable[[float, float], Any]] = None,
                 on_frequency: Optional[Callable[[float], Any]] = None,
                 on_function: Optional[Callable[[Function], Any]] = None):
        if port is not None and on_connection is not None:
            raise ValueError("on_connection needs port=None: ORVOConnect to a fixed port reports no changes")
        self.serial = serial or devices.environment("ORVO_SERIAL")
        if self.serial is not None and on_connection is not None:
            raise ValueError("on_connection does not go with serial: the serial number is checked port by port")
        self.port = port
        self.path_format = path_format or devices.environment("ORVO_PATH_FORMAT")
        self.lock_dir = lock_dir or devices.environment("ORVO_LOCK_DIR")
        self.timeout = timeout
        self._lib = _library.library()
        self._callbacks = {"graph": on_graph, "pacing": on_pacing, "frequency": on_frequency,
                           "function": on_function}
        self._on_connection = on_connection
        self._connected = threading.Event()
        self._open = False

    # -- lifecycle -----------------------------------------------------------

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, kind, error, traceback):
        self.close(raise_callback_error=error is None)
        return False

    def open(self):
        """Points the library at the ports and connects; NoDeviceError when no
        device answers within the timeout."""
        global _open_simulator
        with _open_lock:
            if _open_simulator is not None:
                raise StateError("another orvo.Simulator is open: the library drives one device per process")
            _open_simulator = self
        try:
            self._connect()
        except BaseException:
            self._release()
            raise
        self._open = True

    def _connect(self):
        lib = self._lib
        _callbacks.take_pending()
        lib.ORVOSetDevicePathFormat(os.fsencode(self.path_format) if self.path_format else None)
        lib.ORVOSetLockDirectory(os.fsencode(self.lock_dir) if self.lock_dir else None)
        for kind, handler in self._callbacks.items():
            _callbacks.set_handler(lib, kind, handler)
        timeout_ms = max(0, int(self.timeout * 1000))
        if self.serial is not None:
            self._connect_by_serial(timeout_ms)
        elif self.port is None:
            self._connected.clear()
            _callbacks.set_connection_handler(self._connection_changed)
            check("ORVOInit", lib.ORVOInit(_callbacks.connection_trampoline()))
            if not self._connected.wait(self.timeout):
                raise NoDeviceError(f"no simulator answered within {self.timeout} s", call="ORVOInit")
        elif not lib.ORVOConnect(int(self.port), timeout_ms):
            path = devices.device_path(devices.path_format_in_force(self.path_format), int(self.port))
            raise NoDeviceError(f"no simulator answered on {path} (port {self.port}) within {self.timeout} s",
                                code=False, call="ORVOConnect")

    def _connect_by_serial(self, timeout_ms):
        lib = self._lib
        path_format = devices.path_format_in_force(self.path_format)
        ports = [int(self.port)] if self.port is not None else devices.candidate_ports(path_format)
        tried = []
        for port in ports:
            path = devices.device_path(path_format, port)
            if not lib.ORVOConnect(port, timeout_ms):
                tried.append(f"{path}: no simulator answers")
                continue
            found = lib.ORVOGetSerialNumber().decode("latin-1")
            if found == self.serial:
                self.port = port
                return
            lib.ORVOFree()
            tried.append(f"{path}: serial number {found}")
        where = "; ".join(tried) if tried else "no port matches " + path_format.replace("%d", "*")
        raise NoDeviceError(f"no simulator with serial number {self.serial} ({where})", code=False,
                            call="ORVOConnect")

    def _connection_changed(self, connected):
        if connected:
            self._connected.set()
        else:
            self._connected.clear()
        if self._on_connection is not None:
            self._on_connection(connected)

    def close(self, raise_callback_error=True):
        """Stops the output, frees the library (port and lock file released) and
        unregisters the callbacks. Then re-raises an exception a callback raised
        and nobody saw yet, unless raise_callback_error is false."""
        if not self._open:
            return
        self._open = False
        self._release()
        pending = _callbacks.take_pending()
        if pending is not None and raise_callback_error:
            raise pending

    def _release(self):
        global _open_simulator
        lib = self._lib
        lib.DisableRecordRaw()
        lib.ORVOFree()
        _callbacks.stop_reader(lib)  # delivers what the queue still holds
        for kind in self._callbacks:
            _callbacks.set_handler(lib, kind, None)
        _callbacks.set_connection_handler(None)
        lib.ORVOSetDevicePathFormat(None)
        lib.ORVOSetLockDirectory(None)
        with _open_lock:
            _open_simulator = None

    def _call(self, name, *args):
        """One library call: first re-raises a pending callback exception, then
        turns a failing result into the exception the result table names."""
        self._raise_pending()
        return check(name, getattr(self._lib, name)(*args))

    def _raise_pending(self):
        if not self._open:
            raise StateError("the simulator is not open (use it in a with block or call open())")
        pending = _callbacks.take_pending()
        if pending is not None:
            raise pending

    # -- callbacks -------------------------------------------------------------

    def _set_callback(self, kind, handler):
        self._callbacks[kind] = handler
        if self._open:
            _callbacks.set_handler(self._lib, kind, handler)

    on_graph = property(lambda self: self._callbacks["graph"], lambda self, f: self._set_callback("graph", f),
                        doc="f(time_s, main_mv): one in ten streamed samples; (-1.0, 0.0) when playback ends. "
                            "Runs on the package's thread orvo-events, shortly after the library streamed them")
    on_pacing = property(lambda self: self._callbacks["pacing"], lambda self, f: self._set_callback("pacing", f),
                         doc="f(time_s, amplitude_mv): four points per pacing pulse")
    on_frequency = property(lambda self: self._callbacks["frequency"],
                            lambda self, f: self._set_callback("frequency", f),
                            doc="f(frequency_hz): scan progress, -1.0 at a scan's end, a capped frequency")
    on_function = property(lambda self: self._callbacks["function"],
                           lambda self, f: self._set_callback("function", f),
                           doc="f(function): output-function changes the library makes itself")

    @property
    def dropped_events(self) -> int:
        """Callback events the library's queue had no room for (a callback that
        is too slow for 4 s of graph events), since the library was loaded."""
        return _callbacks.dropped_events(self._lib)

    @property
    def stream_status(self) -> StreamStatus:
        """What the library saw of the device's data requests since the output
        last started: requests, late_requests (more than one batch time late:
        the device may have run out of samples), longest_gap_ms."""
        self._raise_pending()
        status = _library.StreamStatus()
        self._lib.ORVOGetStreamStatus(ctypes.byref(status))
        return StreamStatus(status.requests, status.lateRequests, status.longestGapMs)

    # -- identity --------------------------------------------------------------

    @property
    def serial_number(self):
        self._raise_pending()
        return self._lib.ORVOGetSerialNumber().decode("latin-1")

    @property
    def model(self):
        info = _library.MODEL_INFORMATION()
        self._call("ORVOGetDeviceInformation", ctypes.byref(info))
        return ModelInfo(info.ModelCode.decode("latin-1"), bytes(info.HexCode), info.SerialPrefix, info.SerialNumber)

    @property
    def hardware_info(self):
        info = _library.HW_INFORMATION()
        self._call("ORVOGetHWInformation", ctypes.byref(info))
        return HardwareInfo(info.HwInfo0, info.HwInfo1, info.HwInfo2, info.HwInfo3, info.HwInfo4)

    @property
    def is_connected(self):
        self._raise_pending()
        return bool(self._lib.ORVOIsConnected())

    @property
    def is_playing(self):
        self._raise_pending()
        return bool(self._lib.ORVOIsPlaying())

    @property
    def output_function(self):
        self._raise_pending()
        return to_function(self._lib.ORVOGetOutputFunction())

    # -- output ----------------------------------------------------------------

    def play(self, function: FunctionLike, *, amplitude_mv: Optional[Number] = None,
             frequency_hz: Optional[Number] = None, bpm: Optional[Number] = None,
             pulse_width_ms: Optional[Number] = None, qrs_duration_ms: Optional[Number] = None,
             t_wave_mv: Optional[Number] = None, p_wave_mv: Optional[Number] = None,
             p_duration_ms: Optional[Number] = None, pr_interval_ms: Optional[Number] = None,
             qt_interval_ms: Optional[Number] = None, st_mv: Optional[Number] = None,
             st_segment_ms: Optional[Number] = None, t_duration_ms: Optional[Number] = None,
             pacing_amplitude_mv: Optional[Number] = None, pacing_duration_ms: Optional[Number] = None,
             pacing_rate_ppm: Optional[int] = None, pacing_synchronized: Optional[bool] = None,
             pacing_pulse_mode: Optional[int] = None, overshoot_time_constant_ms: Optional[int] = None,
             overshoot_amplitude_mv: Optional[Number] = None, special_waveform: Optional[int] = None,
             ane20000_lead: Optional[int] = None, noise_type: Optional[int] = None,
             noise_amplitude_mv: Optional[Number] = None, drift: Optional[bool] = None,
             drift_amplitude_mv: Optional[Number] = None, drift_frequency_hz: Optional[Number] = None,
             baseline_reset: Optional[int] = None, allow_overlap: bool = False) -> None:
        """Plays function (a name such as "ecg", a code, or an orvo.Function) from
        its start with the given parameters (orvo.PARAMETERS says what each is;
        None leaves a parameter as it is), set before it starts; a playing output
        is stopped first.

        Checked first, as orvoctl checks them, from liborvo's own tables: each
        value within its setter's range, the amplitude and frequency the function
        plays (5 mV and 360 beats/min for the ECG functions, 5 Hz for the
        pulses), the waveform index of its table, and an ECG beat that fits its
        period at the rate (the PR and QT intervals: orvoctl(1), "play"). Each
        refusal is a RangeError naming the parameter, its range and the
        function, and nothing is set. allow_overlap=True plays a beat that does
        not fit, cut, with a BeatCutWarning. A stand-in standard table plays
        with a StandInWarning."""
        given = locals()  # the keyword arguments are the parameters' names
        params = {name: given[name] for name in PARAMETERS if given.get(name) is not None}
        chosen = to_function(function)
        self._raise_pending()
        if "bpm" in params and "frequency_hz" in params:
            raise TypeError("give bpm or frequency_hz, not both")
        play_checks.check_play(self._lib, chosen, params, allow_overlap)
        if self._lib.ORVOIsPlaying():
            self._call("ORVOSetOutputFunction", int(Function.OFF))
        self.set(**params)
        self._call("ORVOSetOutputFunction", int(chosen))

    def set(self, **params: Any) -> None:
        """Sets parameters by their Python names, in the order given. While
        playing, the ECG shape applies at once, the others at the end of the
        period being played. A magnitude (the overshoot, whose sign follows the
        pacing pulse) is refused below 0."""
        self._raise_pending()
        for name, value in params.items():
            parameter = PARAMETERS.get(name)
            info = getattr(parameter, "info", None)
            if info is not None and info.magnitude and not isinstance(value, bool) and value < 0:
                raise RangeError(f"{name}={value!r} is outside {core_tables.range_text(name)}: its "
                                 "sign is always the opposite of the pacing pulse's", call=parameter.setter)
        apply_parameters(self._lib, params)

    def get(self, name):
        """The current value of one parameter by its Python name."""
        self._raise_pending()
        return read_parameter(self._lib, name)

    def stop(self):
        """Switches the output off, then re-raises a pending callback exception."""
        if not self._open:
            raise StateError("the simulator is not open")
        result = self._lib.ORVOSetOutputFunction(int(Function.OFF))
        self._raise_pending()
        check("ORVOSetOutputFunction", result)

    def set_loop(self, enable):
        """Whether loaded recordings repeat (true at start) or play once."""
        self._raise_pending()
        self._lib.ORVOEnableLoop(bool(enable))

    def reset(self):
        """Every parameter back to its default (stops the output)."""
        self._raise_pending()
        self._lib.ORVOReset()

    def set_channel(self, channel, *, lead=None, dc_offset_mv=None, variable_dc=None, input_impedance=None,
                    signal_ground=None):
        """Output-stage settings of one channel (0..3), each sent at once."""
        _check_channel(channel)
        if lead is not None:
            self._call("ORVOSetOutputLead", channel, int(lead))
        if variable_dc is not None:
            self._call("ORVOSetDCOffsetVariableMode", channel, bool(variable_dc))
        if dc_offset_mv is not None:
            self._call("ORVOSetDCOffset", channel, int(dc_offset_mv))
        if input_impedance is not None:
            self._call("ORVOSetInputImpedanceMode", channel, int(input_impedance))
        if signal_ground is not None:
            self._call("ORVOSetSignalGroundToGNDGround", channel, bool(signal_ground))

    def frequency_scan(self, start_hz, stop_hz, seconds, on=True):
        """Sine frequency scan (on_frequency receives its progress); on=False ends it."""
        self._call("ORVOSetFrequencyScan", bool(on), int(seconds), float(start_hz), float(stop_hz))

    def ecg_scan(self, on: bool = True) -> None:
        """The ECG frequency scan (orvoctl scan ecg): ecg-no-p from 0.05 to 0.5 Hz
        over 30 s; on_frequency receives its progress. on=False ends it."""
        self._call("SetFreqScanECG", bool(on))

    def set_respiration(self, rate_brpm: int, *, ratio: int = 2, impedance_ohm: int = 500, variation: int = 1,
                        apnea_s: int = 0, baseline_pct: int = 0, amplitude_pct: int = 0,
                        heart_rate_pct: int = 0) -> None:
        """Respiration on, as orvoctl's --resp-rate and its companions: the
        device's impedance (rate_brpm 1..255 breaths/min, exhalation ratio times
        the inhalation 1..255, impedance_ohm 500, 1000, 1500, 2000 or 2500,
        variation code 0..255, apnea_s 0..59 at the end of every minute) and the
        ECG's modulation by the breath (baseline, amplitude, heart rate, each
        0..100 %). Set it before play() so every sample carries the same
        attenuation."""
        limits = {"rate_brpm": (rate_brpm, 1, 255), "ratio": (ratio, 1, 255), "variation": (variation, 0, 255),
                  "apnea_s": (apnea_s, 0, 59), "baseline_pct": (baseline_pct, 0, 100),
                  "amplitude_pct": (amplitude_pct, 0, 100), "heart_rate_pct": (heart_rate_pct, 0, 100)}
        for name, (value, low, high) in limits.items():
            if not isinstance(value, int) or isinstance(value, bool) or not low <= value <= high:
                raise RangeError(f"set_respiration: {name}={value!r} is outside {low}..{high}", call="SetRespiration")
        if impedance_ohm not in RESPIRATION_IMPEDANCES_OHM:
            raise RangeError(f"set_respiration: impedance_ohm={impedance_ohm!r} is not one of "
                             f"{', '.join(map(str, RESPIRATION_IMPEDANCES_OHM))}", call="SetRespiration")
        self._call("SetRespiration", variation, rate_brpm, ratio, RESPIRATION_IMPEDANCES_OHM.index(impedance_ohm),
                   apnea_s)
        self._call("EnableRespiration", True)
        self._call("SetRespireAlgorithmParam", rate_brpm, ratio, apnea_s, baseline_pct, amplitude_pct,
                   heart_rate_pct)

    def stop_respiration(self) -> None:
        """Respiration off."""
        self._call("EnableRespiration", False)

    def standalone(self, function: FunctionLike, **params: Any) -> None:
        """Uploads one period of function (sine .. ecg) with params (as for
        play) and starts standalone playback: the device plays it from its own
        memory, also after this process ends, until stop_standalone()."""
        code = self._standalone_period(function, params)
        self._call("ORVOOutputSignal", code)

    def store(self, function: FunctionLike, **params: Any) -> None:
        """Stores one period of function (sine .. ecg) with params in ROM slot 1
        of the device for standalone use, and waits for the device to confirm
        it (up to 16 s)."""
        code = self._standalone_period(function, params)
        self._call("ORVOSaveToStandaloneMode", code)

    def stop_standalone(self) -> None:
        """Stops standalone playback."""
        self._call("ORVOOutputSignal", int(Function.OFF))

    def _standalone_period(self, function, params):
        chosen = to_function(function)
        if not core_tables.function_table()[int(chosen)].standalone:
            raise RangeError(f"{chosen.label} cannot play standalone: the device plays sine .. ecg from its memory",
                             call="ORVOOutputSignal")
        self._raise_pending()
        play_checks.check_play(self._lib, chosen, params)
        self.set(**params)
        return int(chosen)

    def dynamic_range_test(self, amplitude_mv, frequency_hz, triangle=True, on=True):
        """A sine of amplitude_mv peak-to-peak on a triangle (or square) carrier."""
        self._call("ORVOSetDynamicRangeTest", bool(on), bool(triangle), float(amplitude_mv), float(frequency_hz))

    # -- recording -------------------------------------------------------------

    def record(self, seconds: float) -> Recording:
        """Records what the library streams for the next `seconds` seconds of
        output and returns a Recording. Fewer samples when the playback ends
        first; StateError when nothing plays; DeviceLostError, carrying what was
        recorded (.recording), when the device goes away meanwhile."""
        self._raise_pending()
        length = int(round(seconds * SAMPLE_RATE))
        if length < 1:
            raise RangeError(f"record({seconds!r}): at least one sample (1/{SAMPLE_RATE} s)")
        if not self._lib.ORVOIsPlaying():
            raise StateError("record(): nothing is playing")
        main = sentinel_buffer(length)
        dc = sentinel_buffer(length)
        self._call("EnableRecordRaw", main, dc, length)
        try:
            lost = self._wait_for_recording(main, length, seconds)
        finally:
            self._lib.DisableRecordRaw()
        stored = min(filled_length(main), filled_length(dc))
        recording = Recording(doubles_from(main, stored), doubles_from(dc, stored))
        if lost:
            raise DeviceLostError(f"record({seconds!r}): {lost}; {stored} samples "
                                  f"({stored / SAMPLE_RATE:.3f} s) were recorded (.recording)", recording,
                                  call="record")
        self._raise_pending()
        return recording

    def _wait_for_recording(self, main, length, seconds):
        """Waits for the last sample; returns why the device is gone, or ""."""
        deadline = time.monotonic() + seconds + RECORD_SLACK_S
        last_count, last_change = -1, time.monotonic()
        while main[length - 1] != main[length - 1]:  # NaN until the pump stored the last sample
            if not self._lib.ORVOIsConnected():
                return "the device went away"
            if not self._lib.ORVOIsPlaying():
                return ""
            count = filled_length(main)
            if count != last_count:
                last_count, last_change = count, time.monotonic()
            elif time.monotonic() - last_change > STALL_S:
                return f"the device asked for no samples for {STALL_S} s"
            if time.monotonic() > deadline:
                return f"the device asked for no samples for {RECORD_SLACK_S} s"
            time.sleep(RECORD_POLL_S)
        return ""

    # -- recordings to play -------------------------------------------------------

    def load_recording(self, samples_mv, sample_rate, dc_mv=None):
        """Loads samples (mV, limited to -5..5) at sample_rate (100..40000 per s)
        and optional DC-channel samples (mV, -1000..1000) for "file" and
        "file-with-dc". Returns the sample count."""
        main = double_buffer(samples_mv)
        dc = double_buffer(dc_mv if dc_mv is not None else [0.0] * len(main))
        if len(dc) != len(main):
            raise RangeError(f"dc_mv has {len(dc)} samples, samples_mv {len(main)}")
        raw = _library.RAW_ECG_DATA(float(sample_rate), len(main), main, dc)
        return self._call("ORVOLoadRawData", ctypes.byref(raw))

    def load_file(self, path: Union[str, "os.PathLike[str]"], channel: Optional[int] = None) -> int:
        """Loads a recording file for "file": a binary file (".bin"), or a text
        file, multi-channel (channel: the column, 0 when None) or single-channel
        (when channel is None and line 4 is a sample value). Returns the sample
        count. FileError (an OSError) names the file; MissingFileError (also a
        FileNotFoundError) when there is none."""
        path = os.fspath(path)
        try:
            if path.lower().endswith(".bin"):
                if channel not in (None, 0):
                    raise RangeError("binary recordings have one channel")
                return self._call("LoadECGBin", wide_path(path))
            if channel is None and is_single_channel(path):
                return self._load_text("LoadECGtxt(path)", self._lib.LoadECGtxtSingle, utf8_path(path))
            return self._load_text("LoadECGtxt(path, channel)", self._lib.LoadECGtxtChannel, utf8_path(path),
                                   0 if channel is None else int(channel))
        except FileError as error:
            raise naming_file(error, path) from None

    # -- recordings in WFDB, EDF/EDF+/BDF and CSV (liborvo_recordings) ---------

    def play_record(self, source, signal=None, start=0.0, seconds=None, loop=False, force=False, play_rate=None,
                    **read_options):
        """Plays one signal of a recording: source is a path (read_options as
        for orvo.read_record: rate, units, annotator, ...) or an orvo.Record;
        signal a name or index (None: the first that is a voltage). The section
        from start (s) for seconds (None: to the end) is read in mV, resampled
        to a rate dividing 40000 samples/s and played once (the output ends by
        itself) or, with loop=True, until stopped. A playing output is stopped
        first. Returns a PlayedSection (for Capture.write). RangeError for a
        signal that is not a voltage (unless force=True), a section outside the
        signal; FileError for a bad file. A section of any length plays: a
        thread of liborvo_recordings reads it block by block ahead of the
        output, and PlayedSection.status() counts the samples it did not have
        ready in time (underruns)."""
        self._raise_pending()
        if self._lib.ORVOIsPlaying():
            self._call("ORVOSetOutputFunction", int(Function.OFF))
        return _capture.play_record(source, signal, start, seconds, loop, force, play_rate, **read_options)

    def capture(self, seconds):
        """Starts capturing what the library streams, for up to seconds of
        output, held in memory (640 kB per second); start it while nothing
        plays, then play, so that it begins with the output's first sample.
        Returns an orvo.Capture (wait(), stop(), write(path, played)).
        StateError while another capture or record() runs."""
        self._raise_pending()
        return _capture.Capture(seconds, lambda: bool(self._lib.ORVOIsPlaying()))

    def _load_text(self, call, function, *args):
        self._raise_pending()
        return check(call, function(*args))

    # -- rhythms and test sequences (liborvo_rhythms) ------------------------------

    def play_rhythm(self, rhythm, seconds=None, loop=True, **settings):
        """Plays a rhythm strip (an orvo.rhythms.Strip, or a rhythm name with
        seconds and settings) from its start through the recording path; a
        playing output is stopped first. Returns the strip."""
        from . import rhythms

        self._raise_pending()
        strip = rhythm if isinstance(rhythm, rhythms.Strip) else rhythms.strip(rhythm, seconds, **settings)
        if self._lib.ORVOIsPlaying():
            self._call("ORVOSetOutputFunction", int(Function.OFF))
        rhythms.play(strip, loop=loop)
        return strip

    def run(self, sequence, report=None, on_progress=None, operator=None, force=False):
        """Plays a test sequence (orvo.sequences.Sequence, or a path to one)
        and, with report (a directory), records what was streamed and writes
        the report there. Returns an orvo.sequences.RunResult. The run holds
        the graph callback; on_graph is registered again afterwards."""
        from . import sequences

        self._raise_pending()
        if not isinstance(sequence, sequences.Sequence):
            sequence = sequences.load(sequence)
        try:
            return sequences.run(sequence, report=report, on_progress=on_progress, operator=operator, force=force)
        finally:
            _callbacks.set_handler(self._lib, "graph", self._callbacks["graph"])


def _close_at_exit():
    simulator = _open_simulator
    if simulator is not None:
        simulator.close(raise_callback_error=False)


atexit.register(_close_at_exit)


__all__ = ["Simulator", "ModelInfo", "HardwareInfo", "PARAMETERS", "StreamStatus"]
