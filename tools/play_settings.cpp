/*
 * Turns the options of a play command into a checked PlaySettings and then passes them to liborvo.
 * ParsePlaySettings parses the arguments and looks up the function named by the single word. It
 * then runs the Check steps in a fixed order, each of which either refuses with a UsageError or
 * fills frequencyHz, periodSeconds or recording. ApplySettings calls the library setters group by
 * group, and every result goes through CheckSetter. StartFunction turns on the test overlays and
 * selects the output function last. PlaySeconds, MayEndByItself and SettingsWait work out how long
 * the caller waits and what label it shows meanwhile.
 */
#include "orvoctl/play_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orvo.h"
#include "orvo_support/core_tables.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/play_options.h"
#include "orvoctl/progress.h"
#include "orvoctl/stand_in_tables.h"

namespace orvoctl {

namespace {

using orvo::support::CoreParameter;
using orvo::support::FindCoreFunction;
using orvo::support::RangeText;

// ApplyOutputStage sends --dc-offset and --impedance to each channel 0..3 in turn.
constexpr int kChannels = 4;
constexpr double kOverlayLimitMv = 5.0;  // signal plus dynamic-range sine
constexpr double kSecondsPerMinute = 60.0;
// With --pattern 4 an IEC 247 function gets a period of 3600 s; any other pattern, including the
// default 0, gets 60 s (see CheckTables).
constexpr int kIec247LongPattern = 4;
constexpr double kIec247LongPatternS = 3600.0;
constexpr double kIec247PatternS = 60.0;
// Used by ApplyRespiration when --resp-ratio or --resp-variation is absent.
constexpr int kRespirationDefaultRatio = 2;
constexpr int kRespirationDefaultVariation = 1;

// The value liborvo starts a parameter at.
double Initial(const char* parameter)
{
    // Checks use this as the default of an absent option, so they test the same value the output
    // starts with rather than zero.
    return CoreParameter(parameter).initial;
}

// Attenuation of the respiration network by baseline impedance (500..2500 ohm):
// the library divides the main channel by it so that the output keeps its size.
constexpr double kRespirationAttenuation[] = {2.873, 7.827, 13.134, 17.92, 22.9};

// Every check failure goes through here, and the throw means parsing stops at the first refused
// option.
void Refuse(const std::string& message)
{
    throw UsageError(message);
}

std::string Hz(double value)
{
    return FormatNumber(value) + " Hz";
}

// An option passes when GroupOf gives 0, which is an option tied to no group, or when its group
// bits meet both the function's groups and the command's groups. Otherwise it is refused. A
// --frequency/--bpm mix-up gets a message naming the option the function does take; for example,
// --bpm on a function of the kFrequency group is told to use --frequency HZ. Any other stray
// option gets the general message.
void CheckApplicable(const PlaySettings& settings, uint32_t commandGroups)
{
    const OutputFunctionInfo& function = *settings.function;
    for (const std::string& name : settings.options.names()) {
        const uint32_t group = GroupOf(name);
        if (group == 0 || (group & function.groups & commandGroups) != 0)
            continue;
        if (name == "--frequency" && (function.groups & kBpm) != 0)
            Refuse(std::string(function.name) + " takes --bpm (beats per minute), not --frequency");
        if (name == "--bpm" && (function.groups & kFrequency) != 0)
            Refuse(std::string("--bpm is for the ECG functions; ") + function.name + " takes --frequency HZ");
        Refuse(name + " does not apply to " + function.name + " (see orvoctl functions)");
    }
}

void CheckRequires(const PlaySettings& s, const char* option, const char* needed, const std::string& why = "")
{
    if (s.has(option) && !s.has(needed))
        Refuse(std::string(option) + " needs " + needed + why);
}

// Fills s.frequencyHz from --bpm divided by 60 (for example --bpm 120 gives 2 Hz) or from
// --frequency, which is read second and so wins if both are present. It then checks the rate, the
// ECG amplitude and the pulse width against it.
void CheckSignal(PlaySettings& s)
{
    const OutputFunctionInfo& f = *s.function;
    if (s.has("--bpm"))
        s.frequencyHz = s.options.number("--bpm") / 60.0;
    if (s.has("--frequency"))
        s.frequencyHz = s.options.number("--frequency");
    if ((s.has("--frequency") || s.has("--bpm")) && s.frequencyHz > f.maxFrequencyHz)
        Refuse(std::string(f.name) + " plays at most " + Hz(f.maxFrequencyHz) +
               (IsEcgFunction(f.code) ? " (360 beats/min)" : "") + ", not " + Hz(s.frequencyHz));
    // The amplitude falls back to the library's initial value, so the ECG limit is checked even
    // when --amplitude is absent.
    const double amplitude = s.options.numberOr("--amplitude", Initial("amplitude_mv"));
    const double maxMv = FindCoreFunction(f.code)->maxAmplitudeMv;
    // Only ECG functions are bounded here, symmetrically: a maxAmplitudeMv of 5 allows -5..5 mV,
    // so -6 is refused as well as 6.
    if (IsEcgFunction(f.code) && std::fabs(amplitude) > maxMv)
        Refuse("--amplitude must be -" + FormatNumber(maxMv) + ".." + FormatNumber(maxMv) + " mV for " +
               std::string(f.name) + ", not " + FormatNumber(amplitude));
    // The pulse width in ms must be shorter than the period 1000/frequencyHz. At 2 Hz the period
    // is 500 ms, so --pulse-width 500 is refused and 499 passes.
    if (s.has("--pulse-width") && s.options.number("--pulse-width") >= 1000.0 / s.frequencyHz)
        Refuse("--pulse-width " + FormatNumber(s.options.number("--pulse-width")) +
               " ms does not fit in the period of " + FormatNumber(1000.0 / s.frequencyHz) + " ms");
}

// Runs only when --pr is given, and splits at the library's minimum P duration. At or above it,
// the P duration (given or initial) may not exceed the PR interval. Below it, the P wave takes the
// PR interval itself, so an explicit --p-duration is refused.
void CheckEcgShape(const PlaySettings& s)
{
    if (!s.has("--pr"))
        return;
    // Below the shortest P wave the P wave lasts the PR interval.
    const double shortestP = CoreParameter("p_duration_ms").minimum;
    const double pr = s.options.number("--pr");
    const double pDuration = s.options.numberOr("--p-duration", Initial("p_duration_ms"));
    // For example --pr 120 with --p-duration 150 is refused, and the message offers the range from
    // the shortest P duration up to 120 ms.
    if (pr >= shortestP && pDuration > pr)
        Refuse("--pr " + FormatNumber(pr) + " ms is shorter than the P wave (--p-duration " + FormatNumber(pDuration) +
               " ms); give a --p-duration of " + FormatNumber(shortestP) + ".." + FormatNumber(pr) + " ms");
    if (pr < shortestP && s.has("--p-duration"))
        Refuse("below " + FormatNumber(shortestP) +
               " ms the P wave lasts the PR interval: --p-duration does not go with --pr " + FormatNumber(pr));
}

double OptionOrInitial(const PlaySettings& s, const char* option, const char* parameter)
{
    return s.options.numberOr(option, Initial(parameter));
}

// The synthetic beat is cut at the end of its period: above the rate its
// intervals fit, refuse unless the user accepts the cut beat.
void CheckBeatFits(const PlaySettings& s)
{
    // Non-ECG functions have no beat to fit.
    const int code = s.function->code;
    if (!IsEcgFunction(code))
        return;
    const double pr = OptionOrInitial(s, "--pr", "pr_interval_ms");
    const double shortestP = CoreParameter("p_duration_ms").minimum;
    // This applies the same rule as CheckEcgShape: below the shortest P duration the P wave is
    // taken to last the PR interval.
    const double p = pr < shortestP ? pr : OptionOrInitial(s, "--p-duration", "p_duration_ms");
    const double qrs = OptionOrInitial(s, "--qrs", "qrs_duration_ms");
    const double qt = OptionOrInitial(s, "--qt", "qt_interval_ms");
    // The library gives the beat length in seconds for these intervals, and 60/beat is the fastest
    // rate at which it still fits. A 0.5 s beat fits up to 120 beats/min, so playing at 2.5 Hz
    // (150 beats/min) is over the limit.
    const double beat = ORVOGetECGBeatSeconds(code, p, pr, qrs, qt);
    const double fastest = kSecondsPerMinute / beat;
    const double bpm = s.frequencyHz * kSecondsPerMinute;
    // A non-positive beat length is not checked. The 1e-9 relative margin lets a rate equal to the
    // limit pass despite floating-point rounding.
    if (beat <= 0.0 || bpm <= fastest * (1.0 + 1e-9))
        return;
    // The message describes what makes up the beat. For FUNC_ECG_QRS_T it is fixed parts plus the
    // QRS. Otherwise it is the PR interval plus the QT, or plus the QRS when that is the longer
    // one.
    const std::string intervals = code == FUNC_ECG_QRS_T
                                      ? "10 ms, QRS " + FormatNumber(qrs) + " ms and the shortest T wave, 160 ms"
                                      : "PR " + FormatNumber(pr) + " ms + " +
                                            (qt < qrs ? "QRS " + FormatNumber(qrs) : "QT " + FormatNumber(qt)) + " ms";
    const std::string what = std::string(s.function->name) + " at " + FormatNumber(bpm) + " beats/min: its beat (" +
                             intervals + ") lasts " + FormatNumber(beat * 1000.0) + " ms and fits up to " +
                             FormatNumber(std::floor(fastest * 10.0) / 10.0) + " beats/min";
    const std::string options = code == FUNC_ECG_QRS_T ? "--qrs" : "--pr, --qt or --qrs";
    // With --allow-overlap the cut beat is played, and only a warning note is printed.
    if (!s.has("--allow-overlap"))
        Refuse(what + "; above it the beat is cut (" + options +
               " shorter, --allow-overlap to play it cut, or orvoctl rhythm sinus --bpm " + FormatNumber(bpm) +
               ", whose intervals follow the rate)");
    Note("warning: " + what + "; the rest of each beat is cut (--allow-overlap)");
}

// Pacing counts as on only when --pacing-amplitude is given and is non-zero, and every other
// pacing option needs it. --pacing-rate and --pacing-sync exclude each other. --overshoot and
// --overshoot-tc each need the other, and a time constant of 0 is refused together with
// --overshoot.
void CheckPacing(const PlaySettings& s)
{
    const bool pacing = s.has("--pacing-amplitude") && s.options.number("--pacing-amplitude") != 0.0;
    for (const char* option :
         {"--pacing-width", "--pacing-rate", "--pacing-sync", "--pacing-mode", "--overshoot", "--overshoot-tc"})
        if (s.has(option) && !pacing)
            Refuse(std::string(option) + " needs a non-zero --pacing-amplitude");
    if (s.has("--pacing-rate") && s.has("--pacing-sync"))
        Refuse("--pacing-rate and --pacing-sync exclude each other");
    const ORVOParameterInfo& overshoot = CoreParameter("overshoot_amplitude_mv");
    const std::string overshootTc = "1.." + FormatNumber(CoreParameter("overshoot_time_constant_ms").maximum) + " ms";
    CheckRequires(s, "--overshoot", "--overshoot-tc", " (" + overshootTc + ")");
    CheckRequires(s, "--overshoot-tc", "--overshoot",
                  " (its size, " + FormatNumber(overshoot.minimum) + ".." + FormatNumber(overshoot.maximum) + " " +
                      overshoot.unit + ")");
    if (s.has("--overshoot-tc") && s.options.integer("--overshoot-tc") == 0 && s.has("--overshoot"))
        Refuse("--overshoot needs an --overshoot-tc of " + overshootTc + " (0 is no overshoot)");
    // Synchronised pacing: one pulse per period, at a rate the pacing rate may take.
    const ORVOParameterInfo& rate = CoreParameter("pacing_rate_ppm");
    // periodSeconds must already be final here. ParsePlaySettings runs CheckPacing after
    // CheckTables and LoadRecording, which may replace the period set from the frequency.
    const double p = s.periodSeconds;
    // The period bounds come from the pacing rate range: the shortest is 60/maximum and the
    // longest is 60/minimum. A range of 30..200 per minute, for example, allows 0.3..2 s.
    const double shortest = kSecondsPerMinute / rate.maximum, longest = kSecondsPerMinute / rate.minimum;
    // The 1e-12 margin keeps a period lying exactly on a bound from failing through rounding.
    if (s.has("--pacing-sync") && (p < shortest - 1e-12 || p > longest + 1e-12))
        Refuse("--pacing-sync needs a period of " + FormatNumber(std::round(shortest * 1000.0) / 1000.0) + ".." +
               FormatNumber(longest) + " s (" + FormatNumber(rate.minimum) + ".." + FormatNumber(rate.maximum) +
               " per minute); " + std::string(s.function->name) + " has " + FormatNumber(p) + " s: use --pacing-rate");
}

// Each respiration detail needs --resp-rate, the mains amplitude needs --mains, and the
// dynamic-range frequency needs --dynamic-range. The signal and the dynamic-range sine share the 5
// mV overlay limit, and --baseline-reset is refused together with --amplitude or --frequency.
void CheckOverlays(const PlaySettings& s)
{
    for (const char* option : {"--resp-ratio", "--resp-impedance", "--resp-variation", "--apnea", "--resp-baseline",
                               "--resp-amplitude", "--resp-heart-rate"})
        CheckRequires(s, option, "--resp-rate");
    CheckRequires(s, "--mains-amplitude", "--mains", " (50, 60 or random)");
    CheckRequires(s, "--dynamic-range-frequency", "--dynamic-range",
                  " (its size, " + RangeText(CoreParameter("dynamic_range_mv")) + ")");
    if (s.has("--dynamic-range")) {
        const double amplitude = s.options.numberOr("--amplitude", Initial("amplitude_mv"));
        const double sine = s.options.number("--dynamic-range");
        // Half of each peak-to-peak size must add up to at most 5 mV. --amplitude 6 with
        // --dynamic-range 4 gives 3 + 2 = 5 and passes, while 6 with 5 gives 5.5 and is refused.
        // The sign of the amplitude does not count.
        if (std::fabs(amplitude) / 2.0 + sine / 2.0 > kOverlayLimitMv)
            Refuse("--amplitude " + FormatNumber(amplitude) + " mV with --dynamic-range " + FormatNumber(sine) +
                   " mV exceed 5 mV together: half of each may add up to 5 mV at most");
    }
    if (s.has("--baseline-reset") && (s.has("--amplitude") || s.has("--frequency")))
        Refuse("--baseline-reset plays its own 1000 mV sine: --amplitude and --frequency do not go with it");
}

// Sets the period of the table functions. For IEC 227 and 251 the period is the sample count
// divided by the sample rate of the chosen table entry, and --index is checked against indexCount
// before the lookup. For IEC 247 it is the fixed length of the chosen pattern.
void CheckTables(PlaySettings& s)
{
    const OutputFunctionInfo& f = *s.function;
    if (f.code == FUNC_IEC227 || f.code == FUNC_IEC251) {
        const int index = s.options.integerOr("--index", 0);
        if (index >= f.indexCount)
            Refuse("--index must be 0.." + std::to_string(f.indexCount - 1) + " for " + f.name);
        // The starting values keep the division below defined if a lookup writes nothing; the
        // period is then 0.
        int count = 0, rate = 1;
        if (f.code == FUNC_IEC227)
            GetSpecialWave227Array(index, &count, &rate);
        else
            GetSpecialWave251Array(index, &count, &rate);
        // For example, a table of 5000 samples at 500 samples/s gives a period of 10 s.
        s.periodSeconds = static_cast<double>(count) / rate;
    } else if (f.code == FUNC_IEC247) {
        s.periodSeconds =
            s.options.integerOr("--pattern", 0) == kIec247LongPattern ? kIec247LongPatternS : kIec247PatternS;
    }
}

// Only the two file functions load a recording, and they refuse to go on without --file. The
// channel defaults to -1, and the last argument marks the variant with DC. The recording then
// gives the period in place of the one from the frequency.
void LoadRecording(PlaySettings& s)
{
    const OutputFunctionInfo& f = *s.function;
    if (f.code != FUNC_FILE && f.code != FUNC_FILE_WITH_DC)
        return;
    if (!s.has("--file"))
        Refuse(std::string(f.name) + " needs --file PATH");
    s.recording = std::make_unique<RecordingFile>(s.options.text("--file"), s.options.integerOr("--channel", -1),
                                                  f.code == FUNC_FILE_WITH_DC);
    s.periodSeconds = s.recording->periodSeconds();
}

// The same values go to all four channels. A refusal throws at once, so the channels before it
// keep the new setting.
void ApplyOutputStage(const PlaySettings& s)
{
    for (int channel = 0; channel < kChannels; ++channel) {
        if (s.has("--dc-offset"))
            CheckSetter(ORVOSetDCOffset(channel, s.options.integer("--dc-offset")), "--dc-offset");
        if (s.has("--impedance"))
            CheckSetter(ORVOSetInputImpedanceMode(channel, s.options.integer("--impedance")), "--impedance");
    }
}

// Only options the user gave are sent; the library keeps its own values for the rest. A rate
// refusal is reported under whichever option was used, --bpm or --frequency.
void ApplySignal(const PlaySettings& s)
{
    if (s.has("--amplitude"))
        CheckSetter(ORVOSetAmplitude(s.options.number("--amplitude")), "--amplitude");
    if (s.has("--frequency") || s.has("--bpm"))
        CheckSetter(ORVOSetFrequency(s.frequencyHz), s.has("--bpm") ? "--bpm" : "--frequency");
    if (s.has("--pulse-width"))
        CheckSetter(ORVOSetPulseWidth(s.options.number("--pulse-width")), "--pulse-width");
}

void ApplyEcgShape(const PlaySettings& s)
{
    struct Setter {
        const char* option;
        int (*set)(double);
    };
    // The P duration before the PR interval: the PR setter may adjust it.
    static const Setter kSetters[] = {
        {"--p-duration", ORVOSetPDuration}, {"--pr", ORVOSetPRInterval},        {"--qrs", ORVOSetQRSDuration},
        {"--qt", ORVOSetQTInterval},        {"--t-wave", ORVOSetTWave},         {"--p-wave", ORVOSetPWave},
        {"--st", ORVOSetSTDeviation},       {"--st-segment", ORVOSetSTSegment}, {"--t-duration", ORVOSetTDuration},
    };
    // The setters are called in the array order, so the order of kSetters is the order the library
    // sees.
    for (const auto& setter : kSetters)
        if (s.has(setter.option))
            CheckSetter(setter.set(s.options.number(setter.option)), setter.option);
}

// Selects the table entry, pattern or lead for the functions that have one, each defaulting to 0.
// File functions loop unless --loop 0 is given.
void ApplyTables(const PlaySettings& s)
{
    const int code = s.function->code;
    if (code == FUNC_IEC227)
        CheckSetter(SetSpecialWave227(s.options.integerOr("--index", 0)), "--index");
    if (code == FUNC_IEC251)
        CheckSetter(SetSpecialWave251(s.options.integerOr("--index", 0)), "--index");
    if (code == FUNC_IEC247)
        CheckSetter(SetSpecialWave247(s.options.integerOr("--pattern", 0)), "--pattern");
    if (code == FUNC_ANE20000)
        CheckSetter(SetANE20000Lead(s.options.integerOr("--lead", 0)), "--lead");
    // Only the file functions have a recording (see LoadRecording).
    if (s.recording)
        s.recording->HandOver();
    if (code == FUNC_FILE || code == FUNC_FILE_WITH_DC)
        ORVOEnableLoop(s.options.integerOr("--loop", 1) != 0);
}

// Does nothing without --pacing-amplitude. The amplitude is sent last, after the width, mode,
// overshoot and rate or sync, and it is sent even when it is 0.
void ApplyPacing(const PlaySettings& s)
{
    if (!s.has("--pacing-amplitude"))
        return;
    if (s.has("--pacing-width"))
        CheckSetter(ORVOSetPacingDuration(s.options.number("--pacing-width")), "--pacing-width");
    if (s.has("--pacing-mode"))
        CheckSetter(ORVOSetPacingPulseMode(s.options.integer("--pacing-mode")), "--pacing-mode");
    if (s.has("--overshoot-tc"))
        CheckSetter(ORVOSetOvershootTimeConstant(static_cast<unsigned>(s.options.integer("--overshoot-tc"))),
                    "--overshoot-tc");
    if (s.has("--overshoot"))
        CheckSetter(ORVOSetOvershootAmplitude(s.options.number("--overshoot")), "--overshoot");
    if (s.has("--pacing-rate"))
        CheckSetter(ORVOSetPacingRate(static_cast<unsigned>(s.options.integer("--pacing-rate"))), "--pacing-rate");
    if (s.has("--pacing-sync"))
        CheckSetter(ORVOSetPacingRateSynchronized(), "--pacing-sync");
    // A --pacing-amplitude of 0 reaches this line, because CheckPacing only refuses the other
    // pacing options without a non-zero amplitude.
    CheckSetter(ORVOSetPacingAmplitude(s.options.number("--pacing-amplitude")), "--pacing-amplitude");
}

void ApplyOverlays(const PlaySettings& s)
{
    // Mains noise takes the --mains choice with --mains-amplitude or the library's initial noise
    // amplitude. A refusal is reported as --mains-amplitude.
    if (s.has("--mains"))
        CheckSetter(SetECG2_27_Noise(s.options.integer("--mains"),
                                     s.options.numberOr("--mains-amplitude", Initial("noise_amplitude_mv"))),
                    "--mains-amplitude");
    if (s.has("--drift-amplitude"))
        CheckSetter(SetECG2_27_AAMIDriftTestAmp(s.options.number("--drift-amplitude")), "--drift-amplitude");
    if (s.has("--drift-frequency"))
        CheckSetter(SetECG2_27_AAMIDriftTestFreq(s.options.number("--drift-frequency")), "--drift-frequency");
    // The drift test is switched on after its amplitude and frequency are set. Any one of the
    // three drift options is enough to switch it on.
    if (s.has("--drift") || s.has("--drift-amplitude") || s.has("--drift-frequency"))
        CheckSetter(SetECG2_27_AAMIDriftTest(true), "--drift");
}

// Respiration goes on before the function starts, so that every streamed
// sample carries the same attenuation.
void ApplyRespiration(const PlaySettings& s)
{
    // Makes three library calls in order: the respiration settings, the switch, then the
    // modulation parameters. Rate, ratio and apnea go to both the first and the last call. The
    // first two signal failure with a false result, while the last must return exactly 1.
    if (!s.has("--resp-rate"))
        return;
    const int rate = s.options.integer("--resp-rate");
    const int ratio = s.options.integerOr("--resp-ratio", kRespirationDefaultRatio);
    const int apnea = s.options.integerOr("--apnea", 0);
    if (!SetRespiration(s.options.integerOr("--resp-variation", kRespirationDefaultVariation), rate, ratio,
                        s.options.integerOr("--resp-impedance", 0), apnea))
        throw DeviceError(DeviceName() + " refused the respiration settings");
    if (!EnableRespiration(true))
        throw DeviceError(DeviceName() + " did not take the respiration switch");
    if (SetRespireAlgorithmParam(rate, ratio, apnea, s.options.integerOr("--resp-baseline", 0),
                                 s.options.integerOr("--resp-amplitude", 0),
                                 s.options.integerOr("--resp-heart-rate", 0)) != 1)
        throw DeviceError("the library refused the respiration modulation");
}

}  // namespace

// 0 is success. -1 means the device did not answer and gives a DeviceError. Any other result is a
// refusal, reported as a UsageError with the option's range when the option is a known play
// option. Labels such as "the function" find no rule, so they get no range.
void CheckSetter(int result, const char* option)
{
    if (result == 0)
        return;
    if (result == -1)
        throw DeviceError(DeviceName() + " did not answer while setting " + option);
    const OptionRule* rule = FindPlayOption(option);
    throw UsageError(std::string(option) + " was refused by the library (result " + std::to_string(result) + ")" +
                     (rule != nullptr ? ": it takes " + DescribeRange(*rule) : std::string()));
}

// The order of the checks matters. CheckSignal fills frequencyHz before the period is derived from
// it. CheckTables and LoadRecording may then replace the period, and CheckPacing, which runs last,
// checks against the final period. Exactly one word is allowed, the function name, and the off
// function is refused.
PlaySettings ParsePlaySettings(const std::vector<std::string>& args, const std::string& command, uint32_t groups,
                               bool common)
{
    PlaySettings s;
    s.options = ParseOptions(args, RulesOfGroups(groups, common), command);
    const auto& words = s.options.words();
    if (words.empty())
        Refuse(command + " needs a function name (see orvoctl functions)");
    s.function = &FindOutputFunction(words[0]);
    if (words.size() > 1)
        Refuse("unexpected '" + words[1] + "' after the function name (options start with --)");
    if (s.function->code == FUNC_OFF)
        Refuse("off plays nothing: the output stops when orvoctl ends (orvoctl stop ends standalone playback)");
    CheckApplicable(s, groups);
    CheckSignal(s);
    // FUNC_BIPOLAR_EXP always gets 1 s; otherwise 2 Hz gives a period of 0.5 s.
    s.periodSeconds = s.function->code == FUNC_BIPOLAR_EXP ? 1.0 : 1.0 / s.frequencyHz;
    CheckEcgShape(s);
    CheckBeatFits(s);
    CheckTables(s);
    CheckOverlays(s);
    LoadRecording(s);
    CheckPacing(s);
    return s;
}

// Runs the groups in a fixed order that ends with respiration, so respiration is on before
// StartFunction selects the function.
void ApplySettings(const PlaySettings& s)
{
    ApplyOutputStage(s);
    ApplySignal(s);
    ApplyEcgShape(s);
    ApplyTables(s);
    ApplyPacing(s);
    ApplyOverlays(s);
    ApplyRespiration(s);
}

// The baseline-reset and dynamic-range tests are set just before the function is selected. The
// second argument of the dynamic-range call is true only for FUNC_TRIANGLE. The frequency defaults
// to the library's initial value.
void StartFunction(const PlaySettings& s)
{
    const int code = s.function->code;
    if (s.has("--baseline-reset"))
        CheckSetter(SetBaselineResetTest(s.options.integer("--baseline-reset")), "--baseline-reset");
    if (s.has("--dynamic-range"))
        CheckSetter(
            ORVOSetDynamicRangeTest(true, code == FUNC_TRIANGLE, s.options.number("--dynamic-range"),
                                    s.options.numberOr("--dynamic-range-frequency", Initial("dynamic_range_hz"))),
            "--dynamic-range");
    NoteStandInFunction(code);
    CheckSetter(ORVOSetOutputFunction(code), "the function");
}

// Returns --seconds (0 when absent) unless a function with a table index, pattern or lead plays
// once with --loop 0. In that case the time is held to one period: with a 10 s period, --seconds 4
// gives 4, while --seconds 0 or 15 gives 10.
double PlaySeconds(const PlaySettings& s)
{
    constexpr uint32_t kTableGroups = kTableIndex | kPattern | kLead;
    const double seconds = s.options.numberOr("--seconds", 0.0);
    const bool once = s.options.integerOr("--loop", 1) == 0;
    if (!once || (s.function->groups & kTableGroups) == 0)
        return seconds;
    return seconds > 0.0 && seconds < s.periodSeconds ? seconds : s.periodSeconds;
}

// Only a recording played with --loop 0 can stop by itself.
bool MayEndByItself(const PlaySettings& s)
{
    return s.recording != nullptr && s.options.integerOr("--loop", 1) == 0;
}

PlayWait SettingsWait(const PlaySettings& s, const std::string& doing)
{
    PlayWait wait;
    wait.seconds = PlaySeconds(s);
    wait.mayEnd = MayEndByItself(s);
    wait.label = doing + " " + DescribeSettings(s);
    return wait;
}

// Returns 1.0 without respiration. Otherwise it looks up kRespirationAttenuation at
// --resp-impedance, which defaults to 0.
double MainChannelAttenuation(const PlaySettings& s)
{
    return s.has("--resp-rate") ? kRespirationAttenuation[s.options.integerOr("--resp-impedance", 0)] : 1.0;
}

// Builds a label from the function name, the rate in the form it was given (beats/min or Hz), any
// index, pattern or lead, and the recording's own description.
std::string DescribeSettings(const PlaySettings& s)
{
    const OutputFunctionInfo& f = *s.function;
    std::string text = f.name;
    if (s.has("--bpm"))
        text += " at " + FormatNumber(s.options.number("--bpm")) + " beats/min";
    else if (s.has("--frequency"))
        text += " at " + Hz(s.frequencyHz);
    if (s.has("--index"))
        text += " waveform " + std::to_string(s.options.integer("--index"));
    if (s.has("--pattern"))
        text += " pattern " + std::to_string(s.options.integer("--pattern"));
    if (s.has("--lead"))
        text += " lead " + std::to_string(s.options.integer("--lead"));
    if (s.recording)
        text += " of " + s.recording->Describe();
    return text;
}

}  // namespace orvoctl
