/*
 * Describes the liborvo output functions a sequence step can play and the parameters such a step
 * may set. Both lists are built once from liborvo's core tables and kept in function-local
 * statics. A step is checked with ParameterMismatch and seeded with FunctionDefaults.
 * ApplyFunctionParameter then forwards each value to the matching liborvo setter. TablePassSeconds
 * and FunctionBeatTimes predict from the settings alone, without playing, how long one table
 * waveform lasts and where the ECG model puts its R peaks; the plan uses the beat times to
 * annotate a function step.
 */
#include "rhythms/function_steps.h"

#include <algorithm>
#include <cmath>

#include "orvo.h"
#include "orvo_support/core_tables.h"

namespace orvo::rhy {

namespace {

using support::CoreParameter;
using support::FindCoreFunction;

constexpr double kBpmPerHz = 60.0;
constexpr double kQrsTLead = 0.01;  // function 7 starts each beat with 10 ms of baseline
constexpr double kRShare = 0.4375;  // R peak at 7/16 of the QRS

// Every output function but off and the two that play a loaded recording:
// liborvo's names, codes and tables.
std::vector<FunctionInfo> MakeFunctions()
{
    std::vector<FunctionInfo> functions;
    for (const ORVOFunctionInfo& f : support::CoreFunctions()) {
        if (f.code == FUNC_OFF || f.code == FUNC_FILE || f.code == FUNC_FILE_WITH_DC)
            continue;
        // heartRate != 0 marks an ECG function, one that takes bpm rather than frequency_hz. A
        // function with waveforms uses its own name as its table name, and ParameterMismatch and
        // TablePassSeconds compare that name against "iec227", "iec251", "iec247" and "ane20000".
        // Every other function gets an empty table name.
        functions.push_back({f.name, f.code, f.heartRate != 0, f.waveformCount > 0 ? f.name : ""});
    }
    return functions;
}

// A parameter of liborvo's table: its range and whether it is whole are the library's.
FunctionParameter Setter(const char* name, const char* description)
{
    // The lower bound comes from support::LowestValue, not from the raw minimum field. The upper
    // bound and the whole-number flag are copied straight from the table entry.
    const ORVOParameterInfo& p = CoreParameter(name);
    return {name, support::LowestValue(p), p.maximum, p.whole != 0, description};
}

// The largest table's last index.
double LastTableIndex()
{
    // One special_waveform range has to cover all three tables, so this takes the largest count.
    // With 10, 16 and 5 entries it returns 15. ApplyFunctionParameter later rejects an index past
    // the chosen function's own table.
    int count = 0;
    for (const char* table : {"iec227", "iec251", "iec247"})
        count = std::max(count, FindCoreFunction(table)->waveformCount);
    return count - 1;
}

std::vector<FunctionParameter> MakeParameters()
{
    // The bpm range is frequency_hz's minimum and the ECG function's maxFrequencyHz, each times
    // 60; a cap of 6 Hz gives 360 /min.
    const ORVOParameterInfo& frequency = CoreParameter("frequency_hz");
    const double ecgMaxHz = FindCoreFunction("ecg")->maxFrequencyHz;
    // The entries with literal ranges (bpm, pacing_pulse_mode, special_waveform, noise_type,
    // drift) are not taken from a library parameter entry. The order of this list is the order
    // FunctionParameters returns.
    return {
        Setter("amplitude_mv", "amplitude, mV"),
        Setter("frequency_hz", "frequency, Hz"),
        {"bpm", frequency.minimum * kBpmPerHz, ecgMaxHz * kBpmPerHz, false, "heart rate of the ECG functions, /min"},
        Setter("pulse_width_ms", "pulse width, ms"),
        Setter("qrs_duration_ms", "QRS duration, ms"),
        Setter("t_wave_mv", "T-wave amplitude, mV"),
        Setter("p_wave_mv", "P-wave amplitude, mV"),
        Setter("p_duration_ms", "P-wave duration, ms"),
        Setter("pr_interval_ms", "PR interval, ms"),
        Setter("qt_interval_ms", "QT interval, ms"),
        Setter("st_mv", "ST deviation, mV"),
        Setter("st_segment_ms", "ST-segment weight, ms"),
        Setter("t_duration_ms", "T-duration weight, ms"),
        Setter("pacing_amplitude_mv", "pacing amplitude, mV (0: off)"),
        Setter("pacing_duration_ms", "pacing pulse width, ms"),
        Setter("pacing_rate_ppm", "fixed pacing rate, pulses/min"),
        {"pacing_pulse_mode", 0, 2, true, "0 one pulse, 1/2 a second pulse 150/250 ms earlier"},
        Setter("overshoot_time_constant_ms", "overshoot time constant, ms"),
        Setter("overshoot_amplitude_mv", "overshoot amplitude, mV"),
        {"special_waveform", 0, LastTableIndex(), true,
         "index of the IEC 60601-2-27 (0..9), -2-51 (0..15) or -2-47 (0..4) waveform"},
        Setter("ane20000_lead", "ANE20000 lead"),
        {"noise_type", 0, 3, true, "mains noise: 0 none, 1 50 Hz, 2 60 Hz, 3 random"},
        Setter("noise_amplitude_mv", "mains-noise amplitude, mV peak-to-peak"),
        {"drift", 0, 1, true, "baseline drift test on"},
        Setter("drift_amplitude_mv", "drift amplitude, mV"),
        Setter("drift_frequency_hz", "drift frequency, Hz"),
    };
}

int TableCount(const FunctionInfo& function)
{
    // Looks the function up by code. The result is the exclusive upper bound for table indices.
    return FindCoreFunction(function.code)->waveformCount;
}

double Value(const std::vector<std::pair<const FunctionParameter*, double>>& values, const char* name, double otherwise)
{
    // Every pair is scanned and the last match wins, so a parameter given twice in a step counts
    // with its later value. With no match the fallback is returned.
    double found = otherwise;
    for (const auto& [parameter, value] : values)
        if (std::string(parameter->name) == name)
            found = value;
    return found;
}

}  // namespace

const FunctionInfo* FindFunction(std::string_view name)
{
    // Exact name match. The returned pointer points into a static vector that is never changed
    // afterwards, so it stays valid; null means the name is unknown.
    for (const auto& function : SequenceFunctions())
        if (name == function.name)
            return &function;
    return nullptr;
}

const std::vector<FunctionInfo>& SequenceFunctions()
{
    // Built on the first call; C++ makes initialising a function-local static thread-safe.
    static const std::vector<FunctionInfo> functions = MakeFunctions();
    return functions;
}

const FunctionParameter* FindFunctionParameter(std::string_view name)
{
    for (const auto& parameter : FunctionParameters())
        if (name == parameter.name)
            return &parameter;
    return nullptr;
}

const std::vector<FunctionParameter>& FunctionParameters()
{
    static const std::vector<FunctionParameter> parameters = MakeParameters();
    return parameters;
}

std::string ParameterMismatch(const FunctionInfo& function, const FunctionParameter& parameter)
{
    // Returns an empty string when the parameter suits the function, otherwise the text to report.
    // Parameters not named below pass for every function. For example, bpm on a function whose ecg
    // flag is false gets the frequency_hz hint.
    const std::string name = parameter.name;
    if (name == "bpm" && !function.ecg)
        return "bpm is for the ECG functions; use frequency_hz";
    if (name == "frequency_hz" && function.ecg)
        return "the ECG functions take bpm, not frequency_hz";
    if (name == "special_waveform") {
        const std::string table = function.table;
        // An empty table name is a function without waveforms. ane20000 has its own lead parameter
        // instead of a waveform index.
        if (table.empty() || table == "ane20000")
            return "special_waveform is for iec227, iec251 and iec247";
    }
    if (name == "ane20000_lead" && std::string(function.table) != "ane20000")
        return "ane20000_lead is for ane20000";
    return "";
}

std::vector<std::pair<std::string, double>> FunctionDefaults(const FunctionInfo& function)
{
    // Only amplitude and the rate are returned. An ECG function gets its rate as bpm, derived from
    // the frequency default: an initial 1 Hz becomes 60 /min.
    const double hz = CoreParameter("frequency_hz").initial;
    std::vector<std::pair<std::string, double>> defaults = {{"amplitude_mv", CoreParameter("amplitude_mv").initial}};
    defaults.emplace_back(function.ecg ? "bpm" : "frequency_hz", function.ecg ? hz * kBpmPerHz : hz);
    return defaults;
}

double TablePassSeconds(const FunctionInfo& function, int index)
{
    const std::string table = function.table;
    // Both start at 0, so a table name that matches no getter falls through to 0 seconds below.
    int count = 0, rate = 0;
    if (table == "iec227")
        GetSpecialWave227Array(index, &count, &rate);
    if (table == "iec251")
        GetSpecialWave251Array(index, &count, &rate);
    if (table == "ane20000")
        GetANE20000Array(index, &count, &rate);
    if (table == "iec247") {
        // The pattern's length without building it.
        if (index < 0 || index >= TableCount(function))
            return 0.0;
        // The iec247 length is fixed by pattern: pattern 4 lasts 3600 s and every other pattern 60
        // s.
        return index == IEC247_PATTERN_4 ? 3600.0 : 60.0;
    }
    // The pass length is samples over rate; a 2500-sample entry at 500 samples/s gives 5 s. An
    // index outside the table or a rate of 0 gives 0.
    return rate > 0 && index >= 0 && index < TableCount(function) ? static_cast<double>(count) / rate : 0.0;
}

int ApplyFunctionParameter(const FunctionInfo& function, const FunctionParameter& parameter, double value)
{
    const std::string name = parameter.name;
    // Truncates toward zero (2.9 becomes 2). This is the value the whole-number parameters are
    // given.
    const int whole = static_cast<int>(value);
    if (name == "amplitude_mv")
        return ORVOSetAmplitude(value);
    if (name == "frequency_hz")
        return ORVOSetFrequency(value);
    // bpm is converted to Hz before it reaches liborvo: 90 /min becomes 1.5 Hz.
    if (name == "bpm")
        return ORVOSetFrequency(value / 60.0);
    if (name == "pulse_width_ms")
        return ORVOSetPulseWidth(value);
    if (name == "qrs_duration_ms")
        return ORVOSetQRSDuration(value);
    if (name == "t_wave_mv")
        return ORVOSetTWave(value);
    if (name == "p_wave_mv")
        return ORVOSetPWave(value);
    if (name == "p_duration_ms")
        return ORVOSetPDuration(value);
    if (name == "pr_interval_ms")
        return ORVOSetPRInterval(value);
    if (name == "qt_interval_ms")
        return ORVOSetQTInterval(value);
    if (name == "st_mv")
        return ORVOSetSTDeviation(value);
    if (name == "st_segment_ms")
        return ORVOSetSTSegment(value);
    if (name == "t_duration_ms")
        return ORVOSetTDuration(value);
    if (name == "pacing_amplitude_mv")
        return ORVOSetPacingAmplitude(value);
    if (name == "pacing_duration_ms")
        return ORVOSetPacingDuration(value);
    if (name == "pacing_rate_ppm")
        return ORVOSetPacingRate(static_cast<unsigned>(whole));
    if (name == "pacing_pulse_mode")
        return ORVOSetPacingPulseMode(whole);
    if (name == "overshoot_time_constant_ms")
        return ORVOSetOvershootTimeConstant(static_cast<unsigned>(whole));
    if (name == "overshoot_amplitude_mv")
        return ORVOSetOvershootAmplitude(value);
    if (name == "special_waveform") {
        const std::string table = function.table;
        // The parameter's range allows the largest table's last index, so this enforces the
        // function's own table size. Index 12 on iec247, which has 5 entries, returns
        // ORVO_ERR_RANGE.
        if (whole >= TableCount(function))
            return ORVO_ERR_RANGE;
        // Any table other than iec227 and iec251 goes to SetSpecialWave247; ParameterMismatch
        // keeps functions without a matching table away from this parameter.
        return table == "iec227"   ? SetSpecialWave227(whole)
               : table == "iec251" ? SetSpecialWave251(whole)
                                   : SetSpecialWave247(whole);
    }
    if (name == "ane20000_lead")
        return SetANE20000Lead(whole);
    // Noise type and amplitude are set by one call. Each branch therefore reads back the other's
    // current value so that it keeps it.
    if (name == "noise_type")
        return SetECG2_27_Noise(whole, GetECG2_27_NoiseAmp());
    if (name == "noise_amplitude_mv")
        return SetECG2_27_Noise(GetECG2_27_NoiseFreq(), value);
    if (name == "drift")
        return SetECG2_27_AAMIDriftTest(whole != 0);
    if (name == "drift_amplitude_mv")
        return SetECG2_27_AAMIDriftTestAmp(value);
    if (name == "drift_frequency_hz")
        return SetECG2_27_AAMIDriftTestFreq(value);
    // A name with no setter reports ORVO_ERR_RANGE rather than throwing.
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
    if (!function.ecg)
        return times;
    // With no bpm given, the rate defaults to liborvo's initial frequency in per-minute terms.
    const double defaultBpm = CoreParameter("frequency_hz").initial * kBpmPerHz;
    const double hz =
        std::min(Value(values, "bpm", defaultBpm) / kBpmPerHz, FindCoreFunction(function.code)->maxFrequencyHz);
    const double period = 1.0 / hz;
    // The QRS is clipped to the period: a 200 ms QRS at 6 Hz becomes about 167 ms.
    const double qrs =
        std::min(Value(values, "qrs_duration_ms", CoreParameter("qrs_duration_ms").initial) / 1000.0, period);
    // Only FUNC_ECG_PQRST delays the QRS by the PR interval; every other ECG function uses the 10
    // ms baseline lead.
    const double onset = function.code == FUNC_ECG_PQRST
                             ? Value(values, "pr_interval_ms", CoreParameter("pr_interval_ms").initial) / 1000.0
                             : kQrsTLead;
    // At 60 /min with a 100 ms QRS and the 10 ms lead, the first R lands at 0.01 + 0.4375 × 0.1 =
    // 0.05375 s, then every 1 s while before seconds.
    for (double t = onset + kRShare * qrs; t < seconds; t += period)
        times.push_back(t);
    return times;
}

}  // namespace orvo::rhy
