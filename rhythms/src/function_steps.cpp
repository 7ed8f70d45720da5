#include "rhythms/function_steps.h"

#include <cmath>

#include "orvo.h"

namespace orvo::rhy {

namespace {

const std::vector<FunctionInfo> kFunctions = {
    {"sine", FUNC_SINE, false, ""},
    {"triangle", FUNC_TRIANGLE, false, ""},
    {"square", FUNC_SQUARE, false, ""},
    {"pulse", FUNC_PULSE, false, ""},
    {"triangle-pulse", FUNC_TRIANGLE_PULSE, false, ""},
    {"exp-decay", FUNC_EXP_DECAY, false, ""},
    {"ecg-no-p", FUNC_ECG_QRS_T, true, ""},
    {"ecg", FUNC_ECG_PQRST, true, ""},
    {"iec227", FUNC_IEC227, false, "iec227"},
    {"iec251", FUNC_IEC251, false, "iec251"},
    {"qrs-notched", FUNC_QRS_NOTCHED, false, ""},
    {"qrs-single", FUNC_QRS_SINGLE, false, ""},
    {"bipolar-exp", FUNC_BIPOLAR_EXP, false, ""},
    {"dc-sweep", FUNC_DC_RANGE_SWEEP, false, ""},
    {"iec247", FUNC_IEC247, false, "iec247"},
    {"ane20000", FUNC_ANE20000, false, "ane20000"},
};

// The setters' ranges as include/orvo.h gives them.
const std::vector<FunctionParameter> kParameters = {
    {"amplitude_mv", -10, 10, false, "amplitude, mV"},
    {"frequency_hz", 0.017, 500, false, "frequency, Hz"},
    {"bpm", 1.02, 360, false, "heart rate of the ECG functions, /min"},
    {"pulse_width_ms", 1, 300, false, "pulse width, ms"},
    {"qrs_duration_ms", 5, 200, false, "QRS duration, ms"},
    {"t_wave_mv", 0, 5, false, "T-wave amplitude, mV"},
    {"p_wave_mv", 0, 2, false, "P-wave amplitude, mV"},
    {"p_duration_ms", 50, 100, false, "P-wave duration, ms"},
    {"pr_interval_ms", 0, 200, false, "PR interval, ms"},
    {"qt_interval_ms", 100, 900, false, "QT interval, ms"},
    {"st_mv", -2, 2, false, "ST deviation, mV"},
    {"st_segment_ms", 100, 900, false, "ST-segment weight, ms"},
    {"t_duration_ms", 100, 900, false, "T-duration weight, ms"},
    {"pacing_amplitude_mv", -700, 700, false, "pacing amplitude, mV (0: off)"},
    {"pacing_duration_ms", 0.1, 3, false, "pacing pulse width, ms"},
    {"pacing_rate_ppm", 10, 360, true, "fixed pacing rate, pulses/min"},
    {"pacing_pulse_mode", 0, 2, true, "0 one pulse, 1/2 a second pulse 150/250 ms earlier"},
    {"overshoot_time_constant_ms", 0, 100, true, "overshoot time constant, ms"},
    {"overshoot_amplitude_mv", -5, 5, false, "overshoot amplitude, mV"},
    {"special_waveform", 0, 15, true, "index of the IEC 60601-2-27 (0..9), -2-51 (0..15) or -2-47 (0..4) waveform"},
    {"ane20000_lead", 0, 8, true, "ANE20000 lead"},
    {"noise_type", 0, 3, true, "mains noise: 0 none, 1 50 Hz, 2 60 Hz, 3 random"},
    {"noise_amplitude_mv", 0.01, 5, false, "mains-noise amplitude, mV peak-to-peak"},
    {"drift", 0, 1, true, "baseline drift test on"},
    {"drift_amplitude_mv", 1, 8, false, "drift amplitude, mV"},
    {"drift_frequency_hz", 0.05, 2, false, "drift frequency, Hz"},
};

constexpr double kMaxEcgHz = 6.0;  // the ECG functions' cap (360/min)
constexpr double kQrsTLead = 0.01;  // function 7 starts each beat with 10 ms of baseline
constexpr double kRShare = 0.4375;  // R peak at 7/16 of the QRS
constexpr double kDefaultPrMs = 160.0;
constexpr double kDefaultQrsMs = 100.0;

int TableCount(const FunctionInfo& function)
{
    const std::string table = function.table;
    return table == "iec227" ? 10 : table == "iec251" ? 16 : table == "iec247" ? 5 : table == "ane20000" ? 9 : 0;
}

double Value(const std::vector<std::pair<const FunctionParameter*, double>>& values, const char* name, double otherwise)
{
    double found = otherwise;
    for (const auto& [parameter, value] : values)
        if (std::string(parameter->name) == name) found = value;
    return found;
}

}  // namespace

const FunctionInfo* FindFunction(std::string_view name)
{
    for (const auto& function : kFunctions)
        if (name == function.name) return &function;
    return nullptr;
}

const std::vector<FunctionInfo>& SequenceFunctions()
{
    return kFunctions;
}

const FunctionParameter* FindFunctionParameter(std::string_view name)
{
    for (const auto& parameter : kParameters)
        if (name == parameter.name) return &parameter;
    return nullptr;
}

const std::vector<FunctionParameter>& FunctionParameters()
{
    return kParameters;
}

std::string ParameterMismatch(const FunctionInfo& function, const FunctionParameter& parameter)
{
    const std::string name = parameter.name;
    if (name == "bpm" && !function.ecg) return "bpm is for the ECG functions; use frequency_hz";
    if (name == "frequency_hz" && function.ecg) return "the ECG functions take bpm, not frequency_hz";
    if (name == "special_waveform") {
        const std::string table = function.table;
        if (table.empty() || table == "ane20000") return "special_waveform is for iec227, iec251 and iec247";
    }
    if (name == "ane20000_lead" && std::string(function.table) != "ane20000") return "ane20000_lead is for ane20000";
    return "";
}

double TablePassSeconds(const FunctionInfo& function, int index)
{
    const std::string table = function.table;
    int count = 0, rate = 0;
    if (table == "iec227") GetSpecialWave227Array(index, &count, &rate);
    if (table == "iec251") GetSpecialWave251Array(index, &count, &rate);
    if (table == "ane20000") GetANE20000Array(index, &count, &rate);
    if (table == "iec247") {
        // The pattern's length without building it.
        if (index < 0 || index >= TableCount(function)) return 0.0;
        return index == IEC247_PATTERN_4 ? 3600.0 : 60.0;
    }
    return rate > 0 && index >= 0 && index < TableCount(function) ? static_cast<double>(count) / rate : 0.0;
}

int ApplyFunctionParameter(const FunctionInfo& function, const FunctionParameter& parameter, double value)
{
    const std::string name = parameter.name;
    const int whole = static_cast<int>(value);
    if (name == "amplitude_mv") return ORVOSetAmplitude(value);
    if (name == "frequency_hz") return ORVOSetFrequency(value);
    if (name == "bpm") return ORVOSetFrequency(value / 60.0);
    if (name == "pulse_width_ms") return ORVOSetPulseWidth(value);
    if (name == "qrs_duration_ms") return ORVOSetQRSDuration(value);
    if (name == "t_wave_mv") return ORVOSetTWave(value);
    if (name == "p_wave_mv") return ORVOSetPWave(value);
    if (name == "p_duration_ms") return ORVOSetPDuration(value);
    if (name == "pr_interval_ms") return ORVOSetPRInterval(value);
    if (name == "qt_interval_ms") return ORVOSetQTInterval(value);
    if (name == "st_mv") return ORVOSetSTDeviation(value);
    if (name == "st_segment_ms") return ORVOSetSTSegment(value);
    if (name == "t_duration_ms") return ORVOSetTDuration(value);
    if (name == "pacing_amplitude_mv") return ORVOSetPacingAmplitude(value);
    if (name == "pacing_duration_ms") return ORVOSetPacingDuration(value);
    if (name == "pacing_rate_ppm") return ORVOSetPacingRate(static_cast<unsigned>(whole));
    if (name == "pacing_pulse_mode") return ORVOSetPacingPulseMode(whole);
    if (name == "overshoot_time_constant_ms") return ORVOSetOvershootTimeConstant(static_cast<unsigned>(whole));
    if (name == "overshoot_amplitude_mv") return ORVOSetOvershootAmplitude(value);
    if (name == "special_waveform") {
        const std::string table = function.table;
        if (whole >= TableCount(function)) return ORVO_ERR_RANGE;
        return table == "iec227" ? SetSpecialWave227(whole) : table == "iec251" ? SetSpecialWave251(whole) : SetSpecialWave247(whole);
    }
    if (name == "ane20000_lead") return SetANE20000Lead(whole);
    if (name == "noise_type") return SetECG2_27_Noise(whole, GetECG2_27_NoiseAmp());
    if (name == "noise_amplitude_mv") return SetECG2_27_Noise(GetECG2_27_NoiseFreq(), value);
    if (name == "drift") return SetECG2_27_AAMIDriftTest(whole != 0);
    if (name == "drift_amplitude_mv") return SetECG2_27_AAMIDriftTestAmp(value);
    if (name == "drift_frequency_hz") return SetECG2_27_AAMIDriftTestFreq(value);
    return ORVO_ERR_RANGE;
}

// The ECG model's beats: one per period 1/F (F capped at 6 Hz), the R peak
// 7/16 of the QRS after its onset (PR for function 8, 10 ms for function 7);
// a QRS longer than the period is cut to it.
std::vector<double> FunctionBeatTimes(const FunctionInfo& function,
                                      const std::vector<std::pair<const FunctionParameter*, double>>& values,
                                      double seconds)
{
    std::vector<double> times;
    if (!function.ecg) return times;
    const double hz = std::min(Value(values, "bpm", 60.0) / 60.0, kMaxEcgHz);
    const double period = 1.0 / hz;
    const double qrs = std::min(Value(values, "qrs_duration_ms", kDefaultQrsMs) / 1000.0, period);
    const double onset = function.code == FUNC_ECG_PQRST ? Value(values, "pr_interval_ms", kDefaultPrMs) / 1000.0 : kQrsTLead;
    for (double t = onset + kRShare * qrs; t < seconds; t += period) times.push_back(t);
    return times;
}

}  // namespace orvo::rhy
