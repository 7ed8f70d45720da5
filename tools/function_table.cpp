/*
 * Builds orvoctl's list of output functions by pairing its own names, descriptions and
 * option-group masks with the code, frequency cap and waveform count that liborvo's core table
 * holds for each name. It also answers lookups by name or by code. The list is made on the first
 * call to OutputFunctions, and every later lookup reads that same vector. IsEcgFunction and
 * IsStandaloneFunction ask the core table directly by code.
 */
#include "orvoctl/function_table.h"

#include "orvo.h"
#include "orvo_support/core_tables.h"
#include "orvoctl/errors.h"
#include "orvoctl/option_parser.h"

namespace orvoctl {

namespace {

// Masks of option groups, combined per function family. The help code offers an option for a
// function when the option's group shares a bit with the function's groups.
constexpr uint32_t kDcPath = kPacing | kDcOffset | kOutputStage;
constexpr uint32_t kPeriodic = kAmplitude | kFrequency | kDcPath;
constexpr uint32_t kEcg = kAmplitude | kBpm | kEcgQrsT | kDcPath | kRespiration | kMains | kDrift;

// What orvoctl says of each function and which of its options apply; the
// code, the caps and the table sizes are liborvo's.
struct FunctionText {
    const char* name;
    const char* description;
    uint32_t groups;
};

// This order is the order of OutputFunctions, of every listing and of the search by name.
const FunctionText kTexts[] = {
    {"off", "no output", 0},
    {"sine", "sine wave", kPeriodic | kBaselineReset},
    {"triangle", "triangle wave", kPeriodic | kDynamicRange},
    {"square", "square wave", kPeriodic | kDynamicRange},
    {"pulse", "rectangular pulse", kPeriodic | kPulseWidth},
    {"triangle-pulse", "triangular pulse", kPeriodic | kPulseWidth},
    {"exp-decay", "exponential decay, time constant 50 ms", kPeriodic},
    {"ecg-no-p", "ECG: QRS and T wave", kEcg},
    {"ecg", "ECG: P, PR, QRS, ST, T", kEcg | kEcgPqrst},
    {"iec227", "IEC 60601-2-27 test ECG (720 samples/s)", kTableIndex | kDcPath | kLoop},
    {"iec251", "IEC 60601-2-51 test signal (1 s, 1000 samples/s)", kTableIndex | kDcPath | kLoop},
    {"qrs-notched", "notched QRS model; plays 0 mV (the model has no parameters)", kFrequency | kDcPath},
    {"qrs-single", "single QRS model; plays 0 mV (the model has no parameters)", kFrequency | kDcPath},
    {"bipolar-exp", "bipolar exponential pulses, 1 Hz", kAmplitude | kDcPath},
    {"file", "a recording (--file)", kFile | kChannel | kDcPath | kLoop},
    {"dc-sweep", "+-300 mV DC range sweep (1220 s)", kOutputStage},
    {"iec247", "IEC 60601-2-47 pattern (60 s; pattern 4: 1 h)", kPattern | kDcPath | kLoop},
    {"ane20000", "ANE20000 test ECG (1 s, 1000 samples/s)", kLead | kMains | kDcPath | kLoop},
    {"file-with-dc", "a recording with its DC channel (--file FILE.csv)", kFile | kOutputStage | kLoop},
};

std::vector<OutputFunctionInfo> MakeFunctions()
{
    std::vector<OutputFunctionInfo> functions;
    for (const auto& text : kTexts) {
        const ORVOFunctionInfo* info = orvo::support::FindCoreFunction(text.name);
        // Every name has to be known to liborvo. One unknown name makes the whole list fail with a
        // DeviceError.
        if (info == nullptr)
            throw DeviceError(std::string("liborvo does not know the function ") + text.name);
        // The frequency cap counts where --frequency or --bpm applies.
        const bool hasFrequency = (text.groups & (kFrequency | kBpm)) != 0;
        functions.push_back({info->code, text.name, text.description, text.groups,
                             hasFrequency ? info->maxFrequencyHz : 0.0, info->waveformCount});
    }
    return functions;
}

}  // namespace

const std::vector<OutputFunctionInfo>& OutputFunctions()
{
    // The list is a function-local static built on the first call. If MakeFunctions throws, the
    // static stays uninitialised and the next call tries again.
    static const std::vector<OutputFunctionInfo> functions = MakeFunctions();
    return functions;
}

const OutputFunctionInfo& FindOutputFunction(const std::string& nameOrCode)
{
    const auto& functions = OutputFunctions();
    // Names are tried first, as exact and case-sensitive matches.
    for (const auto& function : functions)
        if (nameOrCode == function.name)
            return function;
    long code = 0;
    // Only text that parses as a whole number is treated as a code. Such text that matches no code
    // reports the code range, using the last entry's code as the upper bound; any other text
    // reports an unknown name.
    if (ParseWholeNumber(nameOrCode, code)) {
        for (const auto& function : functions)
            if (code == function.code)
                return function;
        throw UsageError("unknown function code " + nameOrCode + ": the codes are 0.." +
                         std::to_string(functions.back().code) + " (see orvoctl functions)");
    }
    throw UsageError("unknown function '" + nameOrCode + "' (see orvoctl functions)");
}

bool IsEcgFunction(int code)
{
    const ORVOFunctionInfo* info = orvo::support::FindCoreFunction(code);
    // A nonzero heartRate in the core entry marks an ECG function. An unknown code counts as not
    // ECG.
    return info != nullptr && info->heartRate != 0;
}

bool IsStandaloneFunction(int code)
{
    const ORVOFunctionInfo* info = orvo::support::FindCoreFunction(code);
    return info != nullptr && info->standalone != 0;
}

}  // namespace orvoctl
