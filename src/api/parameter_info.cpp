// The parameter and function tables as clients read them
// (ORVOGetParameterInfo, ORVOGetFunctionInfo). Values, ranges and when a
// change applies come from engine/parameter_table.h; the caps from
// engine/function_table.h.
#include "engine/engine.h"
#include "engine/function_table.h"
#include "engine/parameter_table.h"
#include "orvo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// One row per parameter as a client sees it. Values are widened to double, so integral and
// floating parameters share one table; the kind is kept in whole.
struct ParameterRow {
    const char* name;
    const char* unit;
    const char* setter;
    const char* getter;
    // One-based position of the value among the setter's arguments. For example,
    // ORVOSetDCOffset(channel, value) gives 2, and ORVOSetFrequencyScan(on, duration, start, stop)
    // gives 2, 3 and 4 for its three rows.
    int argument;
    // Error code this row reports for an out-of-range value: ORVO_ERR_RANGE or a more specific
    // code.
    int rangeResult;
    // Set only by the overshoot amplitude row, through Row's last argument.
    bool magnitude;
    double initial;
    double low;
    double high;
    // True when the parameter's applied is Applied::AtOnce.
    bool immediate;
    // True when the parameter's C++ type is integral.
    bool whole;
};

// Setter, getter, argument and range result grouped together. Rows that share one setter, such as
// the dynamic range pair or the scan triple, differ only in getter, argument and error code.
struct Call {
    const char* setter;
    const char* getter;
    int argument;
    int rangeResult;
};

// Builds a row at compile time: initial, low and high are cast to double, immediate comes from
// applied, and whole from std::is_integral<T>.
template <typename T>
constexpr ParameterRow Row(const char* name, const char* unit, const Call& call, const Parameter<T>& parameter,
                           bool magnitude = false)
{
    return {name,
            unit,
            call.setter,
            call.getter,
            call.argument,
            call.rangeResult,
            magnitude,
            static_cast<double>(parameter.initial),
            static_cast<double>(parameter.low),
            static_cast<double>(parameter.high),
            parameter.applied == Applied::AtOnce,
            std::is_integral<T>::value};
}

// The common case: the value is the setter's first argument, and out of range it gives
// ORVO_ERR_RANGE.
constexpr Call Plain(const char* setter, const char* getter)
{
    return {setter, getter, 1, ORVO_ERR_RANGE};
}

// The array position is the index clients pass to ORVOGetParameterInfo, so inserting or reordering
// rows changes every later index.
constexpr ParameterRow ROWS[] = {
    Row("amplitude_mv", "mV", Plain("ORVOSetAmplitude", "ORVOGetAmplitude"), AMPLITUDE_MV),
    Row("frequency_hz", "Hz", Plain("ORVOSetFrequency", "ORVOGetFrequency"), FREQUENCY_HZ),
    Row("pulse_width_ms", "ms", Plain("ORVOSetPulseWidth", "ORVOGetPulseWidth"), PULSE_WIDTH_MS),
    Row("qrs_duration_ms", "ms", Plain("ORVOSetQRSDuration", "ORVOGetQRSDuration"), QRS_DURATION_MS),
    Row("t_wave_mv", "mV", Plain("ORVOSetTWave", "ORVOGetTWave"), T_WAVE_MV),
    Row("p_wave_mv", "mV", Plain("ORVOSetPWave", "ORVOGetPWave"), P_WAVE_MV),
    Row("p_duration_ms", "ms", Plain("ORVOSetPDuration", "ORVOGetPDuration"), P_DURATION_MS),
    Row("pr_interval_ms", "ms", Plain("ORVOSetPRInterval", "ORVOGetPRInterval"), PR_INTERVAL_MS),
    Row("qt_interval_ms", "ms", Plain("ORVOSetQTInterval", "ORVOGetQTInterval"), QT_INTERVAL_MS),
    Row("st_mv", "mV", Plain("ORVOSetSTDeviation", "ORVOGetSTDeviation"), ST_DEVIATION_MV),
    Row("st_segment_ms", "ms", Plain("ORVOSetSTSegment", "ORVOGetSTSegment"), ST_SEGMENT_MS),
    Row("t_duration_ms", "ms", Plain("ORVOSetTDuration", "ORVOGetTDuration"), T_DURATION_MS),
    Row("pacing_amplitude_mv", "mV", Plain("ORVOSetPacingAmplitude", "ORVOGetPacingAmplitude"), PACING_AMPLITUDE_MV),
    Row("pacing_duration_ms", "ms", Plain("ORVOSetPacingDuration", "ORVOGetPacingDuration"), PACING_DURATION_MS),
    Row("pacing_rate_ppm", "pulses/min", Plain("ORVOSetPacingRate", "ORVOGetPacingRate"), PACING_RATE),
    Row("overshoot_time_constant_ms", "ms", Plain("ORVOSetOvershootTimeConstant", "ORVOGetOvershootTimeConstant"),
        OVERSHOOT_TIME_CONSTANT_MS),
    Row("overshoot_amplitude_mv", "mV", Plain("ORVOSetOvershootAmplitude", "ORVOGetOvershootAmplitude"),
        OVERSHOOT_AMPLITUDE_MV, true),
    Row("dc_offset_mv", "mV", {"ORVOSetDCOffset", "ORVOGetDCOffset", 2, ORVO_ERR_RANGE}, DC_OFFSET_MV),
    Row("input_impedance_mode", "", {"ORVOSetInputImpedanceMode", "ORVOGetInputImpedanceMode", 2, ORVO_ERR_RANGE},
        INPUT_IMPEDANCE_MODE),
    Row("ane20000_lead", "", {"SetANE20000Lead", "GetANE20000Lead", 1, ORVO_ERR_LEAD_RANGE}, ANE20000_LEAD),
    Row("noise_amplitude_mv", "mV", {"SetECG2_27_Noise", "GetECG2_27_NoiseAmp", 2, ORVO_ERR_RANGE}, MAINS_NOISE_MV),
    Row("drift_amplitude_mv", "mV", Plain("SetECG2_27_AAMIDriftTestAmp", "GetECG2_27_AAMIDriftTestAmp"),
        DRIFT_AMPLITUDE_MV),
    Row("drift_frequency_hz", "Hz", Plain("SetECG2_27_AAMIDriftTestFreq", "GetECG2_27_AAMIDriftTestFreq"),
        DRIFT_FREQUENCY_HZ),
    Row("dynamic_range_mv", "mV", {"ORVOSetDynamicRangeTest", "GetDynamicRangeTestAmp", 3, ORVO_ERR_RANGE},
        DYNAMIC_RANGE_MV),
    Row("dynamic_range_hz", "Hz",
        {"ORVOSetDynamicRangeTest", "GetDynamicRangeTestFreq", 4, ORVO_ERR_TEST_FREQUENCY_RANGE}, DYNAMIC_RANGE_HZ),
    Row("scan_start_hz", "Hz", {"ORVOSetFrequencyScan", "GetFreqScanSineStartFreq", 3, ORVO_ERR_SCAN_START_RANGE},
        SCAN_START_HZ),
    Row("scan_stop_hz", "Hz", {"ORVOSetFrequencyScan", "GetFreqScanSineStopFreq", 4, ORVO_ERR_SCAN_STOP_RANGE},
        SCAN_STOP_HZ),
    Row("scan_duration_s", "s", {"ORVOSetFrequencyScan", "GetFreqScanSineDuration", 2, ORVO_ERR_SCAN_DURATION_RANGE},
        SCAN_DURATION_S),
};
// Derived from the array, so it follows any added row. With the 28 rows here, valid indices are 0
// to 27.
constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);

// N is deduced from the destination array, so the bound always matches it. snprintf with "%s"
// truncates to N-1 characters and always terminates.
template <size_t N>
void CopyText(char (&out)[N], const char* text)
{
    std::snprintf(out, N, "%s", text);
}

}  // namespace

extern "C" {

// An index outside 0..ROW_COUNT-1 or a null info returns ORVO_ERR_RANGE before anything is
// written.
ORVO_API int ORVOGetParameterInfo(int index, ORVOParameterInfo* info)
{
    if (index < 0 || index >= ROW_COUNT || info == nullptr)
        return ORVO_ERR_RANGE;
    const ParameterRow& row = ROWS[index];
    // Zeroing first leaves every byte not written below at zero, including the tail of each text
    // field.
    std::memset(info, 0, sizeof *info);
    CopyText(info->name, row.name);
    CopyText(info->unit, row.unit);
    CopyText(info->setter, row.setter);
    CopyText(info->getter, row.getter);
    info->minimum = row.low;
    info->maximum = row.high;
    info->initial = row.initial;
    info->argument = row.argument;
    info->rangeResult = row.rangeResult;
    info->immediate = row.immediate ? 1 : 0;
    info->whole = row.whole ? 1 : 0;
    info->magnitude = row.magnitude ? 1 : 0;
    return ORVO_OK;
}

// The code is looked up in the function table. An unknown code or a null info returns
// ORVO_ERR_RANGE with info untouched.
ORVO_API int ORVOGetFunctionInfo(int code, ORVOFunctionInfo* info)
{
    const FunctionRow* row = FindFunctionRow(code);
    if (row == nullptr || info == nullptr)
        return ORVO_ERR_RANGE;
    std::memset(info, 0, sizeof *info);
    // The caller's code is echoed back as given.
    info->code = code;
    CopyText(info->name, row->name);
    info->heartRate = row->heartRate ? 1 : 0;
    info->waveformCount = row->waveformCount;
    info->standalone = row->standalone ? 1 : 0;
    info->maxFrequencyHz = row->maxFrequencyHz;
    info->maxAmplitudeMv = row->maxAmplitudeMv;
    return ORVO_OK;
}

// NaN or infinity in any of the four durations returns 0.0 before EcgBeatSeconds sees it. The
// function argument is passed on unchecked.
ORVO_API double ORVOGetECGBeatSeconds(int function, double pDurationMs, double prIntervalMs, double qrsDurationMs,
                                      double qtIntervalMs)
{
    for (const double value : {pDurationMs, prIntervalMs, qrsDurationMs, qtIntervalMs})
        if (!std::isfinite(value))
            return 0.0;
    return EcgBeatSeconds(function, pDurationMs, prIntervalMs, qrsDurationMs, qtIntervalMs);
}

}  // extern "C"
