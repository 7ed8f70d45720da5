/*
 * Builds the table of play options once and answers lookups on it. Each entry pairs an OptionRule
 * with a group bit: the rule holds the option's name, kind, placeholder, unit, range, choices and
 * help text. Options that set a library parameter take their kind, unit and range from the
 * library's parameter table, so the limits follow it. Group 0 marks options common to every
 * function. The lookup functions walk the table in its built order, matching names exactly or
 * testing group bits.
 */
#include "orvoctl/play_options.h"
#include "orvoctl/record_options.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "orvo_support/core_tables.h"
#include "orvoctl/function_table.h"

namespace orvoctl {

namespace {

using K = ValueKind;
using orvo::support::CoreParameter;
using orvo::support::FindCoreFunction;
using orvo::support::LowestValue;

// Converts between Hz and beats per minute: 1 Hz is 60 beats/min.
constexpr double kBpmPerHz = 60.0;

// An option that sets a parameter of liborvo: its kind, unit and range are
// the library's.
OptionRule Setting(const char* option, const char* parameter, const char* placeholder, std::string help)
{
    // A parameter flagged whole becomes an Integer option, any other a Real one. The range runs
    // from LowestValue to the parameter's maximum, and the parameter name goes last, as the rule's
    // link to the library.
    const ORVOParameterInfo& p = CoreParameter(parameter);
    return {option,   p.whole != 0 ? K::Integer : K::Real, placeholder, p.unit, LowestValue(p), p.maximum, {}, help,
            parameter};
}

std::string Number(double value)
{
    return FormatNumber(value);
}

// Formats the parameter's initial value, for help texts that state a default.
std::string Default(const char* parameter)
{
    return Number(CoreParameter(parameter).initial);
}

int LastIndex(const char* function)
{
    // The highest waveform index of a table function: a table of 10 waveforms gives 9. It
    // dereferences the lookup, so the name must be one the core table knows.
    return FindCoreFunction(function)->waveformCount - 1;
}

// The heart rate of the ECG functions: their frequency range times 60, up to their cap.
OptionRule HeartRate()
{
    // The range is the lowest frequency times 60 up to the ECG function's cap times 60: 0.5 Hz and
    // 5 Hz would give 30 to 300 beats/min.
    const double low = CoreParameter("frequency_hz").minimum * kBpmPerHz;
    const double high = FindCoreFunction("ecg")->maxFrequencyHz * kBpmPerHz;
    return {"--bpm", K::Real, "BPM", "beats/min",
            low,     high,    {},    "heart rate of the ECG functions (60 beats/min = 1 Hz)"};
}

// A waveform of one of the tables: 0 up to the last of the largest of them.
OptionRule TableIndex(const char* option, std::initializer_list<const char*> tables, std::string help)
{
    // Takes the highest last index of the named tables. With tables of 0..9 and 0..14 the option
    // allows 0..14, so a smaller table's own limit is not enforced by this rule.
    int last = 0;
    for (const char* table : tables)
        last = std::max(last, LastIndex(table));
    return {option, K::Integer, "N", "", 0, static_cast<double>(last), {}, help};
}

std::vector<PlayOption> MakeOptions()
{
    // These caps are read from the core tables so the help texts state the library's own limits.
    const double ecgMaxMv = FindCoreFunction("ecg")->maxAmplitudeMv;
    const double pulseMaxHz = FindCoreFunction("pulse")->maxFrequencyHz;
    // Several options can share one group bit, as --bpm and --allow-overlap both use kBpm. Choice
    // lists map each word to the code the option takes: --mains 60 becomes 2 and --loop off
    // becomes 0. The order of this list is the order every lookup below follows.
    return {
        {{"--seconds",
          K::Real,
          "S",
          "s",
          0.001,
          1e7,
          {},
          "play this long, in seconds of output (default: until Ctrl-C)"},
         0},
        {RecordToRule(), 0},
        {CaptureRateRule(), 0},

        {Setting("--amplitude", "amplitude_mv", "MV",
                 "amplitude: peak-to-peak, or R to S for the ECG functions (at most " + Number(ecgMaxMv) +
                     " mV there)"),
         kAmplitude},
        {Setting("--frequency", "frequency_hz", "HZ",
                 "frequency (pulses and exp-decay: at most " + Number(pulseMaxHz) + " Hz)"),
         kFrequency},
        {HeartRate(), kBpm},
        {{"--allow-overlap",
          K::Flag,
          "",
          "",
          0,
          0,
          {},
          "play a rate at which the beat does not fit its period: the rest of each beat is cut"},
         kBpm},
        {Setting("--pulse-width", "pulse_width_ms", "MS", "width of the pulse (shorter than the period)"), kPulseWidth},

        {Setting("--qrs", "qrs_duration_ms", "MS", "QRS duration"), kEcgQrsT},
        {Setting("--t-wave", "t_wave_mv", "MV", "T-wave height"), kEcgQrsT},
        {Setting("--p-wave", "p_wave_mv", "MV", "P-wave height"), kEcgPqrst},
        {Setting("--p-duration", "p_duration_ms", "MS", "P-wave duration (within the PR interval)"), kEcgPqrst},
        {Setting("--pr", "pr_interval_ms", "MS", "PR interval (below 50 ms the P wave shrinks to it)"), kEcgPqrst},
        {Setting("--qt", "qt_interval_ms", "MS", "QT interval"), kEcgPqrst},
        {Setting("--st", "st_mv", "MV", "ST deviation (level of the ST segment)"), kEcgPqrst},
        {Setting("--st-segment", "st_segment_ms", "MS", "ST-segment weight: QT minus QRS is shared by ST and T"),
         kEcgPqrst},
        {Setting("--t-duration", "t_duration_ms", "MS", "T-wave weight, shared with --st-segment"), kEcgPqrst},

        {Setting("--pacing-amplitude", "pacing_amplitude_mv", "MV", "pacemaker pulse on the DC channel (0: off)"),
         kPacing},
        {Setting("--pacing-width", "pacing_duration_ms", "MS",
                 "pacemaker pulse width (default " + Default("pacing_duration_ms") + " ms)"),
         kPacing},
        {Setting("--pacing-rate", "pacing_rate_ppm", "PPM",
                 "fixed pacing rate (default: once per period when it is 0.167..6 s, else 60/min)"),
         kPacing},
        {{"--pacing-sync", K::Flag, "", "", 0, 0, {}, "pace once per waveform period (needs 10..360 periods/min)"},
         kPacing},
        {{"--pacing-mode",
          K::Choice,
          "MODE",
          "",
          0,
          0,
          {{"single", 0}, {"double-150", 1}, {"double-250", 2}},
          "one pulse, or a second one 150 or 250 ms before it"},
         kPacing},
        {Setting(
             "--overshoot", "overshoot_amplitude_mv", "MV",
             "overshoot after the pulse on the main channel: its size; its sign is always the opposite of the pulse's"),
         kPacing},
        {Setting("--overshoot-tc", "overshoot_time_constant_ms", "MS", "overshoot time constant (0: no overshoot)"),
         kPacing},

        {Setting("--dc-offset", "dc_offset_mv", "MV", "DC offset of every channel"), kDcOffset},
        {Setting("--impedance", "input_impedance_mode", "MODE", "input-impedance network of every channel (0: none)"),
         kOutputStage},

        {{"--resp-rate", K::Integer, "BRPM", "breaths/min", 1, 255, {}, "switch respiration on at this rate"},
         kRespiration},
        {{"--resp-ratio", K::Integer, "N", "", 1, 255, {}, "exhalation lasts N times the inhalation (default 2)"},
         kRespiration},
        {{"--resp-impedance",
          K::Choice,
          "OHM",
          "",
          0,
          0,
          {{"500", 0}, {"1000", 1}, {"1500", 2}, {"2000", 3}, {"2500", 4}},
          "baseline impedance (default 500)"},
         kRespiration},
        {{"--resp-variation", K::Integer, "CODE", "", 0, 255, {}, "impedance variation code of the device (default 1)"},
         kRespiration},
        {{"--apnea", K::Integer, "S", "s/min", 0, 59, {}, "apnea at the end of every minute"}, kRespiration},
        {{"--resp-baseline", K::Integer, "PCT", "%", 0, 100, {}, "baseline wander with the breath, of the amplitude"},
         kRespiration},
        {{"--resp-amplitude", K::Integer, "PCT", "%", 0, 100, {}, "amplitude modulation by the breath"}, kRespiration},
        {{"--resp-heart-rate", K::Integer, "PCT", "%", 0, 100, {}, "heart-rate modulation by the breath"},
         kRespiration},

        {{"--mains", K::Choice, "HZ", "", 0, 0, {{"50", 1}, {"60", 2}, {"random", 3}}, "mains noise"}, kMains},
        {Setting("--mains-amplitude", "noise_amplitude_mv", "MV",
                 "mains noise peak-to-peak (default " + Default("noise_amplitude_mv") + ")"),
         kMains},
        {{"--drift", K::Flag, "", "", 0, 0, {}, "baseline drift (triangle, default 4 mV at 0.1 Hz)"}, kDrift},
        {Setting("--drift-amplitude", "drift_amplitude_mv", "MV", "drift peak-to-peak (implies --drift)"), kDrift},
        {Setting("--drift-frequency", "drift_frequency_hz", "HZ", "drift frequency (implies --drift)"), kDrift},
        {Setting("--dynamic-range", "dynamic_range_mv", "MV",
                 "add a sine of this peak-to-peak size; signal and sine stay within 5 mV"),
         kDynamicRange},
        {Setting("--dynamic-range-frequency", "dynamic_range_hz", "HZ",
                 "frequency of that sine (default " + Default("dynamic_range_hz") + ")"),
         kDynamicRange},
        {{"--baseline-reset",
          K::Choice,
          "HZ",
          "",
          0,
          0,
          {{"50", 1}, {"60", 2}, {"80", 3}, {"100", 4}},
          "baseline-reset test: a 1 V peak-to-peak sine on the DC channel"},
         kBaselineReset},

        {TableIndex("--index", {"iec227", "iec251"},
                    "waveform of the table (iec227: 0.." + std::to_string(LastIndex("iec227")) + ", iec251: 0.." +
                        std::to_string(LastIndex("iec251")) + ")"),
         kTableIndex},
        {TableIndex("--pattern", {"iec247"}, "IEC 60601-2-47 pattern"), kPattern},
        {Setting("--lead", "ane20000_lead", "N", "ANE20000 lead"), kLead},
        {{"--file", K::Text, "PATH", "", 0, 0, {}, "recording: text (.txt), binary (.bin) or a --record CSV (.csv)"},
         kFile},
        {{"--channel", K::Integer, "N", "", 0, 1000000, {}, "column of a multi-channel text file (default 0)"},
         kChannel},
        {{"--loop",
          K::Choice,
          "on|off",
          "",
          0,
          0,
          {{"on", 1}, {"off", 0}},
          "repeat the table or recording (default on)"},
         kLoop},
    };
}

}  // namespace

const std::vector<PlayOption>& PlayOptions()
{
    // Built on the first call only; later calls return the same vector, so references and pointers
    // into it stay valid.
    static const std::vector<PlayOption> options = MakeOptions();
    return options;
}

// groups is a bit mask, and an option matches if its group shares any bit with it. With common
// set, group 0 options are added too. The rules are copied out in table order.
std::vector<OptionRule> RulesOfGroups(uint32_t groups, bool common)
{
    std::vector<OptionRule> rules;
    for (const auto& option : PlayOptions())
        if ((option.group & groups) != 0 || (common && option.group == 0))
            rules.push_back(option.rule);
    return rules;
}

const OptionRule* FindPlayOption(const std::string& name)
{
    // Names must match exactly, and the first entry with the name wins. The pointer points into
    // the static table; an unknown name gives nullptr.
    for (const auto& option : PlayOptions())
        if (name == option.rule.name)
            return &option.rule;
    return nullptr;
}

uint32_t GroupOf(const std::string& name)
{
    // Unknown names and common options both give 0.
    for (const auto& option : PlayOptions())
        if (name == option.rule.name)
            return option.group;
    return 0;
}

// Joins the matching names with single spaces, in table order. Group 0 options never match, since
// their group shares no bit with any mask.
std::string OptionNamesOfGroups(uint32_t groups)
{
    std::string names;
    for (const auto& option : PlayOptions()) {
        if ((option.group & groups) == 0)
            continue;
        if (!names.empty())
            names += ' ';
        names += option.rule.name;
    }
    return names;
}

}  // namespace orvoctl
