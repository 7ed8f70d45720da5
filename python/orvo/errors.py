"""Exceptions, the library's result names, and the one table that says what
each call's failing results mean. The ranges in its texts are liborvo's own
(orvo.core_tables), read when a text is first shown."""
from . import core_tables
from .recording import SAMPLE_RATE

# Result names of include/orvo.h (enum OrvoResult). Several names share a
# value; the table below says which name a call means by it.
ORVO_OK = 0
ORVO_ERR_NOT_READY = -1
ORVO_ERR_RANGE = -2
ORVO_ERR_DEVICE_REFUSED = -2
ORVO_ERR_AMPLITUDE_BASELINE_RESET = -3
ORVO_ERR_FREQUENCY_SCAN_RUNNING = -3
ORVO_ERR_FREQUENCY_BASELINE_RESET = -4
ORVO_ERR_TEST_FREQUENCY_RANGE = -3
ORVO_ERR_SCAN_START_RANGE = -2
ORVO_ERR_SCAN_STOP_RANGE = -3
ORVO_ERR_SCAN_DURATION_RANGE = -4
ORVO_ERR_LEAD_RANGE = -1
ORVO_ERR_NOT_SUPPORTED = -1
ORVO_LOAD_ERR_OPEN = -1
ORVO_LOAD_ERR_INPUT = -1
ORVO_LOAD_ERR_RATE = -2
ORVO_LOAD_ERR_COUNT = -3
ORVO_LOAD_ERR_CHANNELS = -4
ORVO_LOAD_ERR_MEMORY = -4
ORVO_LOAD_ERR_NAMES = -5
ORVO_LOAD_ERR_MULTI_MEMORY = -6
ORVO_LOAD_ERR_CHANNEL = -7
ORVO_DUMP_ERR_OPEN = -3
ORVO_DUMP_ERR_WRITE = -6

# Results of include/orvo_recordings.h: every call of liborvo_recordings uses
# these; the library's own text (ORVORecLastError) names the file and field.
ORVOREC_OK = 0
ORVOREC_E_ARGUMENT = -1
ORVOREC_E_OPEN = -2
ORVOREC_E_FORMAT = -3
ORVOREC_E_HEADER = -4
ORVOREC_E_TRUNCATED = -5
ORVOREC_E_DATA = -6
ORVOREC_E_NOT_VOLTAGE = -7
ORVOREC_E_TOO_LONG = -8
ORVOREC_E_MEMORY = -9
ORVOREC_E_WRITE = -10
ORVOREC_E_DEVICE = -11
ORVOREC_E_STATE = -12
ORVOREC_E_RANGE = -13


class OrvoError(Exception):
    """A library call failed. `code` is the call's result, `call` its name,
    `name` the result's name in include/orvo.h (None for true/false results)."""

    def __init__(self, message, code=None, call=None, name=None):
        super().__init__(message)
        self.code = code
        self.call = call
        self.name = name


class NoDeviceError(OrvoError):
    """No device is open, or none answered (for a setter: or the output pump did
    not become ready within 3000 ms)."""


class RangeError(OrvoError, ValueError):
    """An argument is outside the range the call accepts."""


class StateError(OrvoError):
    """The call is refused in the present state (a test or scan holds the value,
    recording already on, ...)."""


class DeviceError(OrvoError):
    """The device refused or did not confirm a command."""


class DeviceLostError(NoDeviceError):
    """The device went away (unplugged, switched off, or it stopped asking for
    samples) during a call that streams. `recording` holds what was recorded
    until then (an orvo.Recording), when the call records."""

    def __init__(self, message, recording=None, call=None):
        super().__init__(message, call=call)
        self.recording = recording


class FileError(OrvoError, OSError):
    """A file could not be opened, read or written, or its contents are not a
    recording the loader accepts. An OSError: `filename` names the file."""

    def __init__(self, message, code=None, call=None, name=None, filename=None):
        super().__init__(message, code, call, name)
        if filename is not None:
            self.filename = filename

    def __str__(self):
        return str(self.args[0]) if self.args else ""


class MissingFileError(FileError, FileNotFoundError):
    """The file does not exist (also a FileNotFoundError)."""


def missing_file_error(path, message=None, code=None, call=None, name=None):
    """A MissingFileError (errno ENOENT) naming path."""
    import errno
    import os

    text = os.strerror(errno.ENOENT)
    error = MissingFileError(message or f"{os.fsdecode(path)}: {text}", code, call, name, os.fsdecode(path))
    error.errno = errno.ENOENT
    error.strerror = text
    return error


def require_file(path, call=None):
    """Raises MissingFileError naming path when nothing is there, before a
    library call that would only say it does not open."""
    import os

    if not os.path.exists(path):
        raise missing_file_error(path, call=call)


def naming_file(error, path):
    """error (a FileError) with path in its message and filename, as a
    MissingFileError when nothing is at path."""
    import os

    message = f"{os.fsdecode(path)}: {error}"
    if not os.path.exists(path):
        return missing_file_error(path, message, error.code, error.call, error.name)
    return type(error)(message, error.code, error.call, error.name, os.fsdecode(path))


class StandInWarning(UserWarning):
    """The standard tables of this liborvo build are stand-ins, not the
    published waveforms (README, "Standard waveforms: stand-in data")."""


class BeatCutWarning(UserWarning):
    """An ECG rate at which the beat does not fit its period was played on
    request (allow_overlap=True): the rest of each beat is cut."""


class LibraryText:
    """A message made when it is shown, from liborvo's tables: make() returns the text."""

    def __init__(self, make):
        self._make = make

    def __str__(self):
        return self._make()

    def __format__(self, format_spec):
        return format(str(self), format_spec)

    def __repr__(self):
        return repr(str(self))


def _ranged(template, *names, maximum=False):
    """template with the ranges of the named parameters ("-10..10 mV"), or with
    their highest values ("100 ms")."""
    text = core_tables.maximum_text if maximum else core_tables.range_text
    return LibraryText(lambda: template.format(*(text(name) for name in names)))


NOT_READY_TEXT = "no device is open, or output runs and the pump did not become ready within 3000 ms"
_NOT_READY = (NoDeviceError, "ORVO_ERR_NOT_READY", NOT_READY_TEXT)
_NO_DEVICE = (NoDeviceError, "ORVO_ERR_NOT_READY", "no device is open")
_PUMP = (NoDeviceError, "ORVO_ERR_NOT_READY", "output runs and the pump did not become ready within 3000 ms")
_BAD_CHANNEL = (RangeError, "ORVO_ERR_RANGE", "channel outside 0..3")


def _range(text):
    return (RangeError, "ORVO_ERR_RANGE", text)


def _setter(label, name):
    """A setter whose one argument is the parameter name of liborvo's table."""
    return {-1: _NOT_READY, -2: _range(_ranged(label + " outside {}", name))}


def _channel_setter(label, name):
    return {-1: _NOT_READY, -2: _range(_ranged(label + " outside {}, or channel outside 0..3", name))}


def _frequency_text():
    def make():
        pulse = core_tables.number_text(core_tables.function("pulse").max_frequency_hz)
        return (f"frequency outside {core_tables.range_text('frequency_hz')}, or above {pulse} Hz while a pulse "
                "function (4, 5) is selected")

    return LibraryText(make)


def _bool(kind, text):
    return {False: (kind, None, text)}


def _file_loader(rate_text, four):
    return {
        -1: (FileError, "ORVO_LOAD_ERR_OPEN", "the file does not open (or its path is longer than 511 bytes)"),
        -2: (FileError, "ORVO_LOAD_ERR_RATE", rate_text),
        -3: (FileError, "ORVO_LOAD_ERR_COUNT", "the sample count (line 2) is missing or 0"),
        -4: four,
    }


_TEXT_MEMORY = (OrvoError, "ORVO_LOAD_ERR_MEMORY", "no memory for the samples")
_CHANNELS = (FileError, "ORVO_LOAD_ERR_CHANNELS", "the number of channels (line 3) is missing or 0")
_NAMES = (FileError, "ORVO_LOAD_ERR_NAMES", "the channel names (line 4) are missing")
_DUMP = {
    -3: (FileError, "ORVO_DUMP_ERR_OPEN", "the file cannot be created (or its path is longer than 511 bytes)"),
    -6: (FileError, "ORVO_DUMP_ERR_WRITE", "a write failed (the file is left partly written)"),
}

# Call -> {failing result: (exception, result name, meaning)}. Any other result
# is a success (a value, a count, true). The C++ text loaders are listed as
# "LoadECGtxt(path, channel)" and "LoadECGtxt(path)".
RESULTS = {
    "ORVOInit": _bool(OrvoError, "the connection thread could not be created"),
    "ORVOConnect": _bool(NoDeviceError, "no device answered in time"),
    "ORVOSetOutputFunction": {-1: _NOT_READY},
    "ORVOOutputSignal": {
        -1: _NOT_READY,
        -2: (DeviceError, "ORVO_ERR_DEVICE_REFUSED", "the device did not take a step (information, upload, start or stop)"),
    },
    "ORVOSetOutputLead": {
        -1: _NOT_READY,
        -2: (DeviceError, "ORVO_ERR_DEVICE_REFUSED", "the device did not confirm the lead (or channel outside 0..3)"),
    },
    "ORVOSetDCOffset": _channel_setter("offset", "dc_offset_mv"),
    "ORVOSetDCOffsetVariableMode": {-1: _NOT_READY, -2: _BAD_CHANNEL},
    "ORVOSetInputImpedanceMode": _channel_setter("mode", "input_impedance_mode"),
    "ORVOGetInputImpedanceMode": {-1: _PUMP, -2: _BAD_CHANNEL},
    "ORVOSetSignalGroundToGNDGround": {-1: _NOT_READY, -2: _BAD_CHANNEL},
    "ORVOGetSignalGroundToGNDGround": {-2: _BAD_CHANNEL},
    "ORVOSetAmplitude": {
        -1: _NOT_READY,
        -2: _range(_ranged("amplitude outside {}", "amplitude_mv")),
        -3: (StateError, "ORVO_ERR_AMPLITUDE_BASELINE_RESET", "the baseline-reset test holds the amplitude"),
    },
    "ORVOSetFrequency": {
        -1: _NOT_READY,
        -2: _range(_frequency_text()),
        -3: (StateError, "ORVO_ERR_FREQUENCY_SCAN_RUNNING", "a frequency scan drives the frequency"),
        -4: (StateError, "ORVO_ERR_FREQUENCY_BASELINE_RESET", "the baseline-reset test holds the frequency"),
    },
    "ORVOSetPulseWidth": _setter("pulse width", "pulse_width_ms"),
    "ORVOSetQRSDuration": _setter("QRS duration", "qrs_duration_ms"),
    "ORVOSetTWave": _setter("T wave", "t_wave_mv"),
    "ORVOSetPDuration": _setter("P duration", "p_duration_ms"),
    "ORVOSetPRInterval": _setter("PR interval", "pr_interval_ms"),
    "ORVOSetQTInterval": _setter("QT interval", "qt_interval_ms"),
    "ORVOSetPWave": _setter("P wave", "p_wave_mv"),
    "ORVOSetSTDeviation": _setter("ST deviation", "st_mv"),
    "ORVOSetSTSegment": _setter("ST segment", "st_segment_ms"),
    "ORVOSetTDuration": _setter("T duration", "t_duration_ms"),
    "ORVOSetPacingAmplitude": _setter("pacing amplitude", "pacing_amplitude_mv"),
    "ORVOSetPacingDuration": _setter("pacing duration", "pacing_duration_ms"),
    "ORVOSetPacingRate": _setter("pacing rate", "pacing_rate_ppm"),
    "ORVOSetPacingRateSynchronized": {
        -1: _NOT_READY,
        -2: (StateError, "ORVO_ERR_RANGE", _ranged("60 x the frequency lies outside {}", "pacing_rate_ppm")),
    },
    "ORVOSetPacingPulseMode": {-1: _NOT_READY},
    "ORVOSetOvershootTimeConstant": {
        -1: _NOT_READY,
        -2: _range(_ranged("overshoot time constant above {}", "overshoot_time_constant_ms", maximum=True)),
    },
    "ORVOSetOvershootAmplitude": {
        -1: _NOT_READY,
        -2: _range(_ranged("overshoot amplitude magnitude above {}", "overshoot_amplitude_mv", maximum=True)),
    },
    "ORVOSetDynamicRangeTest": {
        -1: _NOT_READY,
        -2: _range(_ranged("test amplitude outside {}", "dynamic_range_mv")),
        -3: (RangeError, "ORVO_ERR_TEST_FREQUENCY_RANGE", _ranged("test frequency outside {}", "dynamic_range_hz")),
    },
    "ORVOSetFrequencyScan": {
        -1: _NOT_READY,
        -2: (RangeError, "ORVO_ERR_SCAN_START_RANGE", _ranged("scan start outside {}", "scan_start_hz")),
        -3: (RangeError, "ORVO_ERR_SCAN_STOP_RANGE", _ranged("scan stop outside {}", "scan_stop_hz")),
        -4: (RangeError, "ORVO_ERR_SCAN_DURATION_RANGE", _ranged("scan duration outside {}", "scan_duration_s")),
    },
    "SetRespiration": _bool(DeviceError, "no device, the pump did not become ready, or the device refused the settings"),
    "EnableRespiration": _bool(NoDeviceError, NOT_READY_TEXT),
    "SetRespireAlgorithmParam": {0: (NoDeviceError, None, "no device is open (or respRate or ieRatio below 1)")},
    "EnableExternalRespireModule": {1: (NoDeviceError, None, NOT_READY_TEXT)},
    "SetDCOffsetCommonMode": {-1: _NOT_READY},
    "SetAllOutputState": {-1: _NOT_READY},
    "SetSelectedChannelEnabled": _bool(DeviceError, "no device, the pump did not become ready, or the device refused the masks"),
    "SetSelectedChannelLeads": _bool(DeviceError, "no device, the pump did not become ready, or the device refused the masks"),
    "SetANE20000Lead": {-1: (RangeError, "ORVO_ERR_LEAD_RANGE", _ranged("ANE20000 lead outside {}", "ane20000_lead"))},
    "SetBaselineResetTest": {-1: _NO_DEVICE},
    "SetECG2_27_Noise": {-1: _NO_DEVICE, -2: _range(_ranged("noise amplitude outside {}", "noise_amplitude_mv"))},
    "SetECG2_27_AAMIDriftTest": {-1: _NO_DEVICE},
    "SetECG2_27_AAMIDriftTestAmp": {-1: _NO_DEVICE, -2: _range(_ranged("drift amplitude outside {}", "drift_amplitude_mv"))},
    "SetECG2_27_AAMIDriftTestFreq": {
        -1: _NO_DEVICE,
        -2: _range(_ranged("drift frequency outside {}", "drift_frequency_hz")),
    },
    "SetFreqScanECG": {-1: _NO_DEVICE},
    "ORVOGetDeviceInformation": _bool(NoDeviceError, "no device is connected"),
    "ORVOGetHWInformation": _bool(NoDeviceError, "no device is connected"),
    "ORVOSetDeviceInformation": {0: (DeviceError, None, "the device did not take the identity page")},
    "ORVOSetHWInformation": {0: (DeviceError, None, "no device, or the device did not take the identity page")},
    "ORVOWriteDCCalibrationData": {0: (DeviceError, None, "no device, or the calibration write failed")},
    "ORVOReadMfgInfo": {0: (DeviceError, None, "the manufacturing information could not be read")},
    "ORVOWriteMfgInfo": {0: (DeviceError, None, "the manufacturing information could not be written")},
    "ORVOSetCalibrationMode": {0: (DeviceError, None, "no device, the pump did not become ready, or the device refused")},
    "ORVOSetOutputDac": {0: (DeviceError, None, "no device, the pump did not become ready, or the device refused")},
    "ORVOSaveToStandaloneMode": {0: (DeviceError, None, "no device, or the upload or the slot store failed")},
    "ORVOUpdateFwLoadFirmwareFile": {-1: (OrvoError, "ORVO_ERR_NOT_SUPPORTED", "there is no firmware loader")},
    "ORVOLoadRawData": {
        -1: (OrvoError, "ORVO_LOAD_ERR_INPUT", "no samples (count below 1), a null array, or no memory"),
        -2: (RangeError, "ORVO_LOAD_ERR_RATE", f"sample rate outside 100..{SAMPLE_RATE} samples/s (the samples stay loaded)"),
    },
    "CheckECGTxtChannel": {
        **_file_loader("the sample rate (line 1) is missing or 0", _CHANNELS),
        -5: _NAMES,
    },
    "LoadECGtxt(path, channel)": {
        **_file_loader(f"the sample rate (line 1) is missing, 0 or outside 100..{SAMPLE_RATE} samples/s", _CHANNELS),
        -5: _NAMES,
        -6: (OrvoError, "ORVO_LOAD_ERR_MULTI_MEMORY", "no memory for the samples"),
        -7: (FileError, "ORVO_LOAD_ERR_CHANNEL", "channel not below the number of channels, or a data line has too few fields"),
    },
    "LoadECGtxt(path)": _file_loader("the sample rate (line 1) is missing or 0", _TEXT_MEMORY),
    "LoadECGBin": {
        -1: (FileError, "ORVO_LOAD_ERR_OPEN", "the file does not open (or its path is longer than 511 bytes)"),
        -2: (FileError, "ORVO_LOAD_ERR_RATE", "the sample rate is missing, 0 or outside 30..5000 samples/s"),
        -3: (FileError, "ORVO_LOAD_ERR_COUNT", "the sample count is missing or outside 1..20000000"),
        -4: (OrvoError, "ORVO_LOAD_ERR_MEMORY", "no memory for the samples"),
    },
    "EnableRecordRaw": _bool(StateError, "recording is already on"),
    "DumpRawData": _DUMP,
    "OutputRaw": _DUMP,
    "DumpStandardWaveform": _DUMP,
}

# liborvo_recordings gives every call the same codes (a negative result, or
# ORVORecLastErrorCode after NULL); its own text names the file and field.
RECORDINGS_RESULTS = {
    -1: (RangeError, "ORVOREC_E_ARGUMENT", "an argument, an index or an option is out of range"),
    -2: (FileError, "ORVOREC_E_OPEN", "a file does not exist or cannot be read"),
    -3: (FileError, "ORVOREC_E_FORMAT", "not a format or variant the library reads"),
    -4: (FileError, "ORVOREC_E_HEADER", "a header is malformed or contradicts itself"),
    -5: (FileError, "ORVOREC_E_TRUNCATED", "a file holds less than its header declares"),
    -6: (FileError, "ORVOREC_E_DATA", "malformed data (checksum, CSV field, uneven times)"),
    -7: (RangeError, "ORVOREC_E_NOT_VOLTAGE", "the signal's units are not a voltage (force=True takes them as mV)"),
    -8: (RangeError, "ORVOREC_E_TOO_LONG", "the section does not fit the sample budget: play a shorter one"),
    -9: (OrvoError, "ORVOREC_E_MEMORY", "out of memory"),
    -10: (FileError, "ORVOREC_E_WRITE", "an output file cannot be created or written"),
    -11: (DeviceError, "ORVOREC_E_DEVICE", "liborvo refused"),
    -12: (StateError, "ORVOREC_E_STATE", "out of order (the capture still runs, or nothing was captured)"),
    -13: (RangeError, "ORVOREC_E_RANGE", "samples outside the device's range, refused as asked (strict)"),
}
# What ORVOREC_E_DEVICE means for the calls that reach liborvo.
RECORDINGS_DEVICE_RESULTS = {
    "ORVORecPlay": (NoDeviceError, "ORVOREC_E_DEVICE", "no device, or liborvo refused the samples or the output"),
    "ORVORecPlaySamples": (NoDeviceError, "ORVOREC_E_DEVICE", "no device, or liborvo refused the samples or the output"),
    "ORVORecCaptureStart": (StateError, "ORVOREC_E_DEVICE", "liborvo is already recording (another capture, or record())"),
}


def check_recordings(call, result, detail=None):
    """Returns result when it is not negative, else raises the exception that
    RECORDINGS_RESULTS names for it; detail (ORVORecLastError) ends the message."""
    if result >= 0:
        return result
    entry = RECORDINGS_RESULTS.get(result, (OrvoError, None, "an unknown result"))
    if result == ORVOREC_E_DEVICE:
        entry = RECORDINGS_DEVICE_RESULTS.get(call, entry)
    kind, name, text = entry
    message = f"{call} failed ({result}): {text}" + (f": {detail}" if detail else "")
    raise kind(message, code=result, call=call, name=name)


def describe(call, result):
    """The meaning of one result of a call, as text."""
    entry = RESULTS.get(call, {}).get(result)
    if entry is None:
        return "success"
    _, name, text = entry
    return f"{name}: {text}" if name else str(text)


def check(call, result, detail=None):
    """Returns result when it is a success of call, else raises the exception
    the table names for it; detail (the library's own text) ends the message."""
    entry = RESULTS.get(call, {}).get(result)
    if entry is None:
        return result
    kind, name, text = entry
    message = f"{call} failed ({result}): {text}" + (f": {detail}" if detail else "")
    raise kind(message, code=result, call=call, name=name)
