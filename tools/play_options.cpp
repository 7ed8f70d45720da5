#include "orvoctl/play_options.h"

#include <string>

#include "orvoctl/function_table.h"

namespace orvoctl {

namespace {

using K = ValueKind;

const std::vector<PlayOption> kOptions = {
    {{"--seconds", K::Real, "S", "s", 0.001, 1e7, {}, "play this long, in seconds of output (default: until Ctrl-C)"}, 0},
    {{"--record", K::Text, "FILE.csv", "", 0, 0, {}, "write the streamed samples as time_s,main_mV,dc_mV"}, 0},

    {{"--amplitude", K::Real, "MV", "mV", -10.0, 10.0, {},
      "amplitude: peak-to-peak, or R to S for the ECG functions (at most 5 mV there)"}, kAmplitude},
    {{"--frequency", K::Real, "HZ", "Hz", 0.017, 500.0, {}, "frequency (pulses and exp-decay: at most 5 Hz)"},
     kFrequency},
    {{"--bpm", K::Real, "BPM", "beats/min", 1.02, 360.0, {}, "heart rate of the ECG functions (60 beats/min = 1 Hz)"},
     kBpm},
    {{"--pulse-width", K::Real, "MS", "ms", 1.0, 300.0, {}, "width of the pulse (shorter than the period)"},
     kPulseWidth},

    {{"--qrs", K::Real, "MS", "ms", 5.0, 200.0, {}, "QRS duration"}, kEcgQrsT},
    {{"--t-wave", K::Real, "MV", "mV", 0.0, 5.0, {}, "T-wave height"}, kEcgQrsT},
    {{"--p-wave", K::Real, "MV", "mV", 0.0, 2.0, {}, "P-wave height"}, kEcgPqrst},
    {{"--p-duration", K::Real, "MS", "ms", 50.0, 100.0, {}, "P-wave duration (within the PR interval)"}, kEcgPqrst},
    {{"--pr", K::Real, "MS", "ms", 0.0, 200.0, {}, "PR interval (below 50 ms the P wave shrinks to it)"}, kEcgPqrst},
    {{"--qt", K::Real, "MS", "ms", 100.0, 900.0, {}, "QT interval"}, kEcgPqrst},
    {{"--st", K::Real, "MV", "mV", -2.0, 2.0, {}, "ST deviation (level of the ST segment)"}, kEcgPqrst},
    {{"--st-segment", K::Real, "MS", "ms", 100.0, 900.0, {}, "ST-segment weight: QT minus QRS is shared by ST and T"},
     kEcgPqrst},
    {{"--t-duration", K::Real, "MS", "ms", 100.0, 900.0, {}, "T-wave weight, shared with --st-segment"}, kEcgPqrst},

    {{"--pacing-amplitude", K::Real, "MV", "mV", -700.0, 700.0, {}, "pacemaker pulse on the DC channel (0: off)"},
     kPacing},
    {{"--pacing-width", K::Real, "MS", "ms", 0.1, 3.0, {}, "pacemaker pulse width (default 2 ms)"}, kPacing},
    {{"--pacing-rate", K::Integer, "PPM", "pulses/min", 10, 360, {},
      "fixed pacing rate (default: once per period when it is 0.167..6 s, else 60/min)"}, kPacing},
    {{"--pacing-sync", K::Flag, "", "", 0, 0, {}, "pace once per waveform period (needs 10..360 periods/min)"},
     kPacing},
    {{"--pacing-mode", K::Choice, "MODE", "", 0, 0, {{"single", 0}, {"double-150", 1}, {"double-250", 2}},
      "one pulse, or a second one 150 or 250 ms before it"}, kPacing},
    {{"--overshoot", K::Real, "MV", "mV", -5.0, 5.0, {},
      "overshoot after the pulse on the main channel (its size; the sign follows the pulse)"}, kPacing},
    {{"--overshoot-tc", K::Integer, "MS", "ms", 0, 100, {}, "overshoot time constant (0: no overshoot)"}, kPacing},

    {{"--dc-offset", K::Integer, "MV", "mV", -1000, 1000, {}, "DC offset of every channel"}, kDcOffset},
    {{"--impedance", K::Integer, "MODE", "", 0, 3, {}, "input-impedance network of every channel (0: none)"},
     kOutputStage},

    {{"--resp-rate", K::Integer, "BRPM", "breaths/min", 1, 255, {}, "switch respiration on at this rate"},
     kRespiration},
    {{"--resp-ratio", K::Integer, "N", "", 1, 255, {}, "exhalation lasts N times the inhalation (default 2)"},
     kRespiration},
    {{"--resp-impedance", K::Choice, "OHM", "", 0, 0,
      {{"500", 0}, {"1000", 1}, {"1500", 2}, {"2000", 3}, {"2500", 4}}, "baseline impedance (default 500)"},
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
    {{"--mains-amplitude", K::Real, "MV", "mV", 0.01, 5.0, {}, "mains noise peak-to-peak (default 0.1)"}, kMains},
    {{"--drift", K::Flag, "", "", 0, 0, {}, "baseline drift (triangle, default 4 mV at 0.1 Hz)"}, kDrift},
    {{"--drift-amplitude", K::Real, "MV", "mV", 1.0, 8.0, {}, "drift peak-to-peak (implies --drift)"}, kDrift},
    {{"--drift-frequency", K::Real, "HZ", "Hz", 0.05, 2.0, {}, "drift frequency (implies --drift)"}, kDrift},
    {{"--dynamic-range", K::Real, "MV", "mV", 0.0, 10.0, {},
      "add a sine of this peak-to-peak size; signal and sine stay within 5 mV"}, kDynamicRange},
    {{"--dynamic-range-frequency", K::Real, "HZ", "Hz", 1.0, 60.0, {}, "frequency of that sine (default 40)"},
     kDynamicRange},
    {{"--baseline-reset", K::Choice, "HZ", "", 0, 0, {{"50", 1}, {"60", 2}, {"80", 3}, {"100", 4}},
      "baseline-reset test: a 1 V peak-to-peak sine on the DC channel"}, kBaselineReset},

    {{"--index", K::Integer, "N", "", 0, 15, {}, "waveform of the table (iec227: 0..9, iec251: 0..15)"},
     kTableIndex},
    {{"--pattern", K::Integer, "N", "", 0, 4, {}, "IEC 60601-2-47 pattern"}, kPattern},
    {{"--lead", K::Integer, "N", "", 0, 8, {}, "ANE20000 lead"}, kLead},
    {{"--file", K::Text, "PATH", "", 0, 0, {}, "recording: text (.txt), binary (.bin) or a --record CSV (.csv)"},
     kFile},
    {{"--channel", K::Integer, "N", "", 0, 1000000, {}, "column of a multi-channel text file (default 0)"},
     kChannel},
    {{"--loop", K::Choice, "on|off", "", 0, 0, {{"on", 1}, {"off", 0}}, "repeat the table or recording (default on)"},
     kLoop},
};

}  // namespace

const std::vector<PlayOption>& PlayOptions()
{
    return kOptions;
}

std::vector<OptionRule> RulesOfGroups(uint32_t groups, bool common)
{
    std::vector<OptionRule> rules;
    for (const auto& option : kOptions)
        if ((option.group & groups) != 0 || (common && option.group == 0))
            rules.push_back(option.rule);
    return rules;
}

const OptionRule* FindPlayOption(const std::string& name)
{
    for (const auto& option : kOptions)
        if (name == option.rule.name)
            return &option.rule;
    return nullptr;
}

uint32_t GroupOf(const std::string& name)
{
    for (const auto& option : kOptions)
        if (name == option.rule.name)
            return option.group;
    return 0;
}

std::string OptionNamesOfGroups(uint32_t groups)
{
    std::string names;
    for (const auto& option : kOptions) {
        if ((option.group & groups) == 0)
            continue;
        if (!names.empty())
            names += ' ';
        names += option.rule.name;
    }
    return names;
}

}  // namespace orvoctl
