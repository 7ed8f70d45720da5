"""Finding liborvo and declaring the ctypes signature of every C export."""
import ctypes
import os
import sys
from ctypes import (
    CFUNCTYPE,
    POINTER,
    Structure,
    c_bool,
    c_char,
    c_char_p,
    c_double,
    c_int,
    c_int32,
    c_int64,
    c_long,
    c_size_t,
    c_uint,
    c_uint8,
    c_uint32,
    c_ulong,
    c_ushort,
    c_void_p,
    c_ubyte,
    c_wchar,
    c_wchar_p,
)
from pathlib import Path

LIBRARY_VARIABLE = "ORVO_LIBRARY"


def file_names(stem):
    """The build tree's file name of lib<stem>, and its names on the system's loader path."""
    if sys.platform == "darwin":
        return f"lib{stem}.dylib", (f"lib{stem}.1.dylib", f"lib{stem}.dylib")
    return f"lib{stem}.so", (f"lib{stem}.so.1", f"lib{stem}.so")


_BUILD_NAME, _SYSTEM_NAMES = file_names("orvo")


class MODEL_INFORMATION(Structure):
    _fields_ = [
        ("ModelCode", c_char * 2),
        ("HexCode", c_uint8 * 2),
        ("SerialNumber", c_uint32),
        ("SerialPrefix", c_uint32),
    ]


class HW_INFORMATION(Structure):
    _fields_ = [(f"HwInfo{i}", c_uint32) for i in range(5)]


class SampleRingStatus(Structure):
    _fields_ = [
        ("written", c_int64),
        ("taken", c_int64),
        ("missed", c_int64),
        ("missedRuns", c_int64),
        ("capacity", c_int32),
        ("ended", c_int32),
        ("exhausted", c_int32),
        ("attached", c_int32),
    ]


class RAW_ECG_DATA(Structure):
    _fields_ = [
        ("sampleRate", c_double),
        ("count", c_int32),
        ("mainData", POINTER(c_double)),
        ("dcData", POINTER(c_double)),
    ]


class ParameterInfo(Structure):
    _fields_ = [
        ("name", c_char * 32),
        ("unit", c_char * 16),
        ("setter", c_char * 48),
        ("getter", c_char * 48),
        ("minimum", c_double),
        ("maximum", c_double),
        ("initial", c_double),
        ("argument", c_int32),
        ("rangeResult", c_int32),
        ("immediate", c_int32),
        ("whole", c_int32),
        ("magnitude", c_int32),
        ("reserved", c_int32),
    ]


class FunctionInfo(Structure):
    _fields_ = [
        ("code", c_int32),
        ("heartRate", c_int32),
        ("waveformCount", c_int32),
        ("standalone", c_int32),
        ("name", c_char * 32),
        ("maxFrequencyHz", c_double),
        ("maxAmplitudeMv", c_double),
    ]


ConnectionCallback = CFUNCTYPE(None, c_bool)
SignalOutputCallback = CFUNCTYPE(None, c_double, c_double)
PacingOutputCallback = CFUNCTYPE(None, c_double, c_double)
OutputFunctionCallback = CFUNCTYPE(None, c_int)
FrequencyCallback = CFUNCTYPE(None, c_double)
BaselineResetCallback = CFUNCTYPE(None, c_int)
SyncDCOffsetCallback = CFUNCTYPE(None, c_int)
FirmwareProgressCallback = CFUNCTYPE(None, c_int, c_uint, c_uint)

class Event(ctypes.Structure):
    """ORVOEvent: one callback's call as the library's event queue holds it."""

    _fields_ = [("kind", c_int32), ("code", c_int32), ("time", c_double), ("value", c_double)]


class StreamStatus(ctypes.Structure):
    """ORVOStreamStatus: the device's data requests as the poll thread saw them."""

    _fields_ = [("requests", ctypes.c_int64), ("lateRequests", ctypes.c_int64), ("longestGapMs", c_double),
                ("reserved", ctypes.c_int64)]


EVENT_GRAPH, EVENT_PACING, EVENT_FREQUENCY, EVENT_FUNCTION = 1, 2, 3, 4


_NONE = ()
_INT = (c_int,)
_DOUBLE = (c_double,)
_BOOL = (c_bool,)
_CHANNEL_INT = (c_int, c_int)
_CHANNEL_BOOL = (c_int, c_bool)
_COUNT_RATE = (POINTER(c_int), POINTER(c_int))

# Name: (result type, argument types), in the order of include/orvo.h.
PROTOTYPES = {
    "ORVOInit": (c_bool, (ConnectionCallback,)),
    "ORVOConnect": (c_bool, (c_int, c_uint)),
    "ORVOFree": (None, _NONE),
    "ORVOIsConnected": (c_bool, _NONE),
    "ORVOIsPlaying": (c_bool, _NONE),
    "ORVOSetDevicePathFormat": (None, (c_char_p,)),
    "ORVOSetLockDirectory": (None, (c_char_p,)),
    "ORVOCheckPort": (c_bool, (c_int, c_char_p, c_size_t)),
    "ORVOGetPortReport": (c_int, (POINTER(c_int), c_char_p, c_size_t)),
    "ORVORegisterSignalOutputCallback": (None, (SignalOutputCallback,)),
    "ORVORegisterPacingOutputCallback": (None, (PacingOutputCallback,)),
    "ORVORegisterOutputFunctionCallback": (None, (OutputFunctionCallback,)),
    "ORVORegisterFrequencyCallback": (None, (FrequencyCallback,)),
    "RegisterBaselineResetCB": (None, (BaselineResetCallback,)),
    "RegisterSyncDCOffsetCB": (None, (SyncDCOffsetCallback,)),
    "ORVOSetOutputFunction": (c_int, _INT),
    "ORVOGetOutputFunction": (c_int, _NONE),
    "ORVOEnableLoop": (None, _BOOL),
    "ORVOSetRealtimePriority": (None, _BOOL),
    "ORVOOutputSignal": (c_int, _INT),
    "ORVOSetOutputLead": (c_int, _CHANNEL_INT),
    "ORVOSetDCOffset": (c_int, _CHANNEL_INT),
    "ORVOGetDCOffset": (c_int, _NONE),
    "ORVOSetDCOffsetVariableMode": (c_int, _CHANNEL_BOOL),
    "ORVOGetDCOffsetVariableMode": (c_bool, _NONE),
    "ORVOSetInputImpedanceMode": (c_int, _CHANNEL_INT),
    "ORVOGetInputImpedanceMode": (c_int, _INT),
    "ORVOSetSignalGroundToGNDGround": (c_int, _CHANNEL_BOOL),
    "ORVOGetSignalGroundToGNDGround": (c_int, _INT),
    "ORVOSetAmplitude": (c_int, _DOUBLE),
    "ORVOGetAmplitude": (c_double, _NONE),
    "ORVOSetFrequency": (c_int, _DOUBLE),
    "ORVOGetFrequency": (c_double, _NONE),
    "ORVOSetPulseWidth": (c_int, _DOUBLE),
    "ORVOGetPulseWidth": (c_double, _NONE),
    "ORVOSetQRSDuration": (c_int, _DOUBLE),
    "ORVOGetQRSDuration": (c_double, _NONE),
    "ORVOSetTWave": (c_int, _DOUBLE),
    "ORVOGetTWave": (c_double, _NONE),
    "ORVOSetPDuration": (c_int, _DOUBLE),
    "ORVOGetPDuration": (c_double, _NONE),
    "ORVOSetPRInterval": (c_int, _DOUBLE),
    "ORVOGetPRInterval": (c_double, _NONE),
    "ORVOSetQTInterval": (c_int, _DOUBLE),
    "ORVOGetQTInterval": (c_double, _NONE),
    "ORVOSetPWave": (c_int, _DOUBLE),
    "ORVOGetPWave": (c_double, _NONE),
    "ORVOSetSTDeviation": (c_int, _DOUBLE),
    "ORVOGetSTDeviation": (c_double, _NONE),
    "ORVOSetSTSegment": (c_int, _DOUBLE),
    "ORVOGetSTSegment": (c_double, _NONE),
    "ORVOSetTDuration": (c_int, _DOUBLE),
    "ORVOGetTDuration": (c_double, _NONE),
    "ORVOSetPacingAmplitude": (c_int, _DOUBLE),
    "ORVOGetPacingAmplitude": (c_double, _NONE),
    "ORVOSetPacingDuration": (c_int, _DOUBLE),
    "ORVOGetPacingDuration": (c_double, _NONE),
    "ORVOSetPacingRate": (c_int, (c_uint,)),
    "ORVOGetPacingRate": (c_uint, _NONE),
    "ORVOSetPacingRateSynchronized": (c_int, _NONE),
    "ORVOSetPacingPulseMode": (c_int, _INT),
    "ORVOGetPacingPulseMode": (c_int, _NONE),
    "ORVOSetOvershootTimeConstant": (c_int, (c_uint,)),
    "ORVOGetOvershootTimeConstant": (c_uint, _NONE),
    "ORVOSetOvershootAmplitude": (c_int, _DOUBLE),
    "ORVOGetOvershootAmplitude": (c_double, _NONE),
    "ORVOSetDynamicRangeTest": (c_int, (c_bool, c_bool, c_double, c_double)),
    "ORVOGetDynamicRangeTest": (c_bool, _NONE),
    "ORVOSetFrequencyScan": (c_int, (c_bool, c_int, c_double, c_double)),
    "ORVOGetFrequencyScan": (c_bool, _NONE),
    "ORVOReset": (None, _NONE),
    "ORVOGetParameterInfo": (c_int, (c_int, POINTER(ParameterInfo))),
    "ORVOGetFunctionInfo": (c_int, (c_int, POINTER(FunctionInfo))),
    "ORVOGetECGBeatSeconds": (c_double, (c_int, c_double, c_double, c_double, c_double)),
    "ORVOGetStandardTablesStandIn": (c_int, _NONE),
    "ORVOEventQueueStart": (c_int, (c_int32,)),
    "ORVOEventQueueRead": (c_int32, (POINTER(Event), c_int32, c_int32)),
    "ORVOEventQueueDropped": (ctypes.c_int64, _NONE),
    "ORVOGetStreamStatus": (c_int, (POINTER(StreamStatus),)),
    "SetRespiration": (c_bool, (c_int, c_int, c_int, c_int, c_int)),
    "EnableRespiration": (c_bool, _BOOL),
    "SetRespireAlgorithmParam": (c_int, (c_int,) * 6),
    "EnableExternalRespireModule": (c_int, _BOOL),
    "SetDCOffsetCommonMode": (c_int, _BOOL),
    "GetDCOffsetCommonMode": (c_bool, _NONE),
    "SetAllOutputState": (c_int, (c_uint,)),
    "SetSelectedChannelEnabled": (c_bool, (c_ubyte, c_bool)),
    "SetSelectedChannelLeads": (c_bool, (c_ubyte, c_int)),
    "SetSpecialWave227": (c_int, _INT),
    "SetSpecialWave251": (c_int, _INT),
    "SetSpecialWave247": (c_int, _INT),
    "GetSpecialWave227": (c_int, _NONE),
    "GetSpecialWave251": (c_int, _NONE),
    "GetSpecialWave247": (c_int, _NONE),
    "GetSpecialWave227Array": (POINTER(c_int), (c_int,) + _COUNT_RATE),
    "GetSpecialWave251Array": (POINTER(c_int), (c_int,) + _COUNT_RATE),
    "GetSpecialWave247Array": (POINTER(c_double), (c_int,) + _COUNT_RATE),
    "GetANE20000Array": (POINTER(c_int), (c_int,) + _COUNT_RATE),
    "SetANE20000Lead": (c_int, _INT),
    "GetANE20000Lead": (c_int, _NONE),
    "SetBaselineResetTest": (c_int, _INT),
    "GetBaselineResetTest": (c_int, _NONE),
    "SetECG2_27_Noise": (c_int, (c_int, c_double)),
    "GetECG2_27_NoiseFreq": (c_int, _NONE),
    "GetECG2_27_NoiseAmp": (c_double, _NONE),
    "SetECG2_27_AAMIDriftTest": (c_int, _BOOL),
    "GetECG2_27_AAMIDriftTest": (c_bool, _NONE),
    "SetECG2_27_AAMIDriftTestAmp": (c_int, _DOUBLE),
    "GetECG2_27_AAMIDriftTestAmp": (c_double, _NONE),
    "SetECG2_27_AAMIDriftTestFreq": (c_int, _DOUBLE),
    "GetECG2_27_AAMIDriftTestFreq": (c_double, _NONE),
    "GetDynamicRangeTestAmp": (c_double, _NONE),
    "GetDynamicRangeTestFreq": (c_double, _NONE),
    "GetFreqScanSineStartFreq": (c_double, _NONE),
    "GetFreqScanSineStopFreq": (c_double, _NONE),
    "GetFreqScanSineDuration": (c_int, _NONE),
    "SetFreqScanECG": (c_int, _BOOL),
    "GetFreqScanECG": (c_bool, _NONE),
    "ORVOGetDeviceInformation": (c_bool, (POINTER(MODEL_INFORMATION),)),
    "ORVOGetSerialNumber": (c_char_p, _NONE),
    "ORVOGetHWInformation": (c_bool, (POINTER(HW_INFORMATION),)),
    "ORVOGetVersion": (c_int, _NONE),
    "ORVOGetDeviceHandle": (c_long, _NONE),
    "ORVOSetDeviceInformation": (c_int, (POINTER(MODEL_INFORMATION),)),
    "ORVOSetHWInformation": (c_int, _CHANNEL_INT),
    "ORVOWriteDCCalibrationData": (c_int, (c_int, c_ushort)),
    "ORVOReadMfgInfo": (c_int, (POINTER(c_ubyte), c_ulong)),
    "ORVOWriteMfgInfo": (c_int, (POINTER(c_ubyte), c_ulong)),
    "ORVOSetDCOffsetCalibrationData": (c_int, _CHANNEL_INT),
    "ORVOSetCalibrationMode": (c_int, _BOOL),
    "ORVOSetOutputDac": (c_int, _CHANNEL_INT),
    "ORVOSaveToStandaloneMode": (c_int, _INT),
    "ORVOSaveDefaultWaveform": (c_bool, _NONE),
    "ORVOUpdateFwLoadFirmwareFile": (c_int, (c_char_p, POINTER(c_int), POINTER(c_int), POINTER(c_int))),
    "ORVOUpdateFwBurnBinFile": (None, (FirmwareProgressCallback,)),
    "ORVOSetFixedDCByDAC": (c_int, _INT),
    "SetDefaultECGDCVariableCalibrationData": (None, _NONE),
    "ORVOLoadRawData": (c_int, (POINTER(RAW_ECG_DATA),)),
    "CheckECGTxtChannel": (c_int, (c_wchar_p, POINTER(c_char_p))),
    "LoadECGBin": (c_int, (c_wchar_p,)),
    "EnableRecordRaw": (c_bool, (POINTER(c_double), POINTER(c_double), c_int)),
    "DisableRecordRaw": (None, _NONE),
    "DumpRawData": (c_int, (POINTER(c_double), c_int, c_wchar_p)),
    "OutputRaw": (c_int, (c_int, c_int, POINTER(c_double), c_char_p, c_wchar_p)),
    "DumpStandardWaveform": (c_int, (POINTER(c_int), c_int, c_int, c_char_p, c_wchar_p)),
    "ORVOSampleRingCreate": (c_void_p, (c_int32,)),
    "ORVOSampleRingFree": (None, (c_void_p,)),
    "ORVOSampleRingWrite": (c_int32, (c_void_p, POINTER(c_double), POINTER(c_double), c_int32)),
    "ORVOSampleRingRead": (c_int32, (c_void_p, POINTER(c_double), POINTER(c_double), c_int32)),
    "ORVOSampleRingEnd": (None, (c_void_p,)),
    "ORVOSampleRingGetStatus": (c_int, (c_void_p, POINTER(SampleRingStatus))),
    "ORVOPlayFromRing": (c_int, (c_void_p,)),
    "ORVOCaptureToRing": (c_int, (c_void_p,)),
    "StringTrimRight": (None, (c_char_p,)),
    "StringTrimLeft": (None, (c_char_p,)),
    "StringTrim": (None, (c_char_p,)),
    "parseBySpace": (c_int, (c_char_p, POINTER(c_char_p), c_int)),
    "parseDate": (c_int, (c_char_p, c_char_p)),
    "parseTime": (c_int, (c_char_p, c_char_p)),
    "UTF8ToUnicodeChar": (c_wchar, (c_char_p, POINTER(c_int))),
    "UTF8ToUnicodeBuf": (None, (c_char_p, c_wchar_p)),
    "PressYesNoToContinue": (c_bool, (c_char_p,)),
    "con_init": (None, _NONE),
    "con_clear_screen": (None, (c_int,) * 5),
    "con_set_cursor_position": (None, _CHANNEL_INT),
    "con_display_string": (None, (c_int, c_int, c_char_p, c_int)),
    "con_hide_cursor": (None, _NONE),
}

# The two text loaders have C++ linkage (overloads); these are their symbol
# names on the Itanium C++ ABI (Linux, macOS).
CPP_PROTOTYPES = {
    "LoadECGtxtChannel": ("_Z10LoadECGtxtPci", c_int, (c_char_p, c_int)),
    "LoadECGtxtSingle": ("_Z10LoadECGtxtPc", c_int, (c_char_p,)),
}

# Exported constants.
CONSTANTS = {"g_RangeV4Ch2Off": c_double, "g_RangeV4Ch2On": c_double}


class LibraryNotFound(OSError):
    """No liborvo (or liborvo_recordings) could be loaded; the message lists
    every place tried."""


def repository_build_tree():
    """The source tree's default build directory, when this package runs from it."""
    return Path(__file__).resolve().parents[2] / "build"


class Candidates(list):
    """(description, path or name) in the order they are tried; variable: the
    environment variable that names the library's path."""

    def __init__(self, places, variable):
        super().__init__(places)
        self.variable = variable


def candidates(variable, build_path, system_names):
    """The places to try: the variable when set (and then nothing else), the
    build tree, the system loader path."""
    explicit = os.environ.get(variable)
    if explicit:
        return Candidates([(f"{variable}={explicit}", explicit)], variable)
    places = [(f"build tree {build_path}", str(build_path))]
    places += [(f"system loader path ({name})", name) for name in system_names]
    return Candidates(places, variable)


def load_first(what, tried_places, declare, error=LibraryNotFound):
    """Loads the first of tried_places (from candidates()) that opens and
    declares; raises error (LibraryNotFound) naming every place tried otherwise."""
    tried = []
    for description, target in tried_places:
        if os.sep in target and not Path(target).exists():
            tried.append(f"{description}: no such file")
            continue
        try:
            return declare(ctypes.CDLL(target))
        except OSError as failure:
            tried.append(f"{description}: {failure}")
        except AttributeError as failure:
            tried.append(f"{description}: not {what} ({failure})")
    variable = getattr(tried_places, "variable", None)
    hint = f"\nSet {variable} to the path of {what}'s shared library." if variable else ""
    raise error(f"{what} was not found; tried:\n  " + "\n  ".join(tried) + hint)


def declare(library, prototypes):
    """Sets the result and argument types of every function in prototypes."""
    for name, (result, arguments) in prototypes.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = list(arguments)
    return library


def _declare(library):
    declare(library, PROTOTYPES)
    for alias, (symbol, result, arguments) in CPP_PROTOTYPES.items():
        function = getattr(library, symbol)
        function.restype = result
        function.argtypes = list(arguments)
        setattr(library, alias, function)
    return library


def load():
    """Loads liborvo: ORVO_LIBRARY (a path) when set, else the build tree, else
    the system loader path. Raises LibraryNotFound naming what was tried."""
    build = repository_build_tree() / "src" / _BUILD_NAME
    return load_first("liborvo", candidates(LIBRARY_VARIABLE, build, _SYSTEM_NAMES), _declare)


_library = None


def library():
    """The loaded library (loaded on first use)."""
    global _library
    if _library is None:
        _library = load()
    return _library


def constant(name):
    """The value of an exported constant, for instance g_RangeV4Ch2Off."""
    return CONSTANTS[name].in_dll(library(), name).value


__all__ = [
    "FunctionInfo",
    "HW_INFORMATION",
    "MODEL_INFORMATION",
    "RAW_ECG_DATA",
    "LibraryNotFound",
    "ParameterInfo",
    "PROTOTYPES",
    "CPP_PROTOTYPES",
    "library",
    "constant",
]
