#include "orvoctl/function_table.h"

#include "orvoctl/errors.h"
#include "orvoctl/option_parser.h"
#include "orvo.h"

namespace orvoctl {

namespace {

constexpr uint32_t kDcPath = kPacing | kDcOffset | kOutputStage;
constexpr uint32_t kPeriodic = kAmplitude | kFrequency | kDcPath;
constexpr uint32_t kEcg = kAmplitude | kBpm | kEcgQrsT | kDcPath | kRespiration | kMains | kDrift;
constexpr double kMaxHz = 500.0;       // every function
constexpr double kMaxPulseHz = 5.0;    // pulses and the exponential decay
constexpr double kMaxEcgHz = 6.0;      // 360 beats/min

const std::vector<OutputFunctionInfo> kFunctions = {
    {FUNC_OFF, "off", "no output", 0, 0.0, 0},
    {FUNC_SINE, "sine", "sine wave", kPeriodic | kBaselineReset, kMaxHz, 0},
    {FUNC_TRIANGLE, "triangle", "triangle wave", kPeriodic | kDynamicRange, kMaxHz, 0},
    {FUNC_SQUARE, "square", "square wave", kPeriodic | kDynamicRange, kMaxHz, 0},
    {FUNC_PULSE, "pulse", "rectangular pulse", kPeriodic | kPulseWidth, kMaxPulseHz, 0},
    {FUNC_TRIANGLE_PULSE, "triangle-pulse", "triangular pulse", kPeriodic | kPulseWidth, kMaxPulseHz, 0},
    {FUNC_EXP_DECAY, "exp-decay", "exponential decay, time constant 50 ms", kPeriodic, kMaxPulseHz, 0},
    {FUNC_ECG_QRS_T, "ecg-no-p", "ECG: QRS and T wave", kEcg, kMaxEcgHz, 0},
    {FUNC_ECG_PQRST, "ecg", "ECG: P, PR, QRS, ST, T", kEcg | kEcgPqrst, kMaxEcgHz, 0},
    {FUNC_IEC227, "iec227", "IEC 60601-2-27 test ECG (720 samples/s)", kTableIndex | kDcPath | kLoop, 0.0, 10},
    {FUNC_IEC251, "iec251", "IEC 60601-2-51 test signal (1 s, 1000 samples/s)", kTableIndex | kDcPath | kLoop,
     0.0, 16},
    {FUNC_QRS_NOTCHED, "qrs-notched", "notched QRS model; plays 0 mV (the model has no parameters)",
     kFrequency | kDcPath, kMaxHz, 0},
    {FUNC_QRS_SINGLE, "qrs-single", "single QRS model; plays 0 mV (the model has no parameters)",
     kFrequency | kDcPath, kMaxHz, 0},
    {FUNC_BIPOLAR_EXP, "bipolar-exp", "bipolar exponential pulses, 1 Hz", kAmplitude | kDcPath, 0.0, 0},
    {FUNC_FILE, "file", "a recording (--file)", kFile | kChannel | kDcPath | kLoop, 0.0, 0},
    {FUNC_DC_RANGE_SWEEP, "dc-sweep", "+-300 mV DC range sweep (1220 s)", kOutputStage, 0.0, 0},
    {FUNC_IEC247, "iec247", "IEC 60601-2-47 pattern (60 s; pattern 4: 1 h)", kPattern | kDcPath | kLoop, 0.0, 5},
    {FUNC_ANE20000, "ane20000", "ANE20000 test ECG (1 s, 1000 samples/s)", kLead | kMains | kDcPath | kLoop, 0.0,
     9},
    {FUNC_FILE_WITH_DC, "file-with-dc", "a recording with its DC channel (--file FILE.csv)",
     kFile | kOutputStage | kLoop, 0.0, 0},
};

}  // namespace

const std::vector<OutputFunctionInfo>& OutputFunctions()
{
    return kFunctions;
}

const OutputFunctionInfo& FindOutputFunction(const std::string& nameOrCode)
{
    for (const auto& function : kFunctions)
        if (nameOrCode == function.name)
            return function;
    long code = 0;
    if (ParseWholeNumber(nameOrCode, code)) {
        for (const auto& function : kFunctions)
            if (code == function.code)
                return function;
        throw UsageError("unknown function code " + nameOrCode + ": the codes are 0..18 (see orvoctl functions)");
    }
    throw UsageError("unknown function '" + nameOrCode + "' (see orvoctl functions)");
}

bool IsEcgFunction(int code)
{
    return code == FUNC_ECG_QRS_T || code == FUNC_ECG_PQRST;
}

bool IsStandaloneFunction(int code)
{
    return code >= FUNC_SINE && code <= FUNC_ECG_PQRST;
}

}  // namespace orvoctl
