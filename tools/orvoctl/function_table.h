// The output functions by name and code, and which option groups apply to
// each. Names, codes, caps and table sizes are liborvo's (ORVOGetFunctionInfo).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvoctl {

// Groups of play options; a function lists the groups that change it.
enum OptionGroup : uint32_t {
    kAmplitude = 1u << 0,
    kFrequency = 1u << 1,  // --frequency, Hz
    kBpm = 1u << 2,        // --bpm, the heart rate of the ECG functions
    kPulseWidth = 1u << 3,
    kEcgQrsT = 1u << 4,   // QRS and T wave
    kEcgPqrst = 1u << 5,  // P wave, intervals and ST
    kPacing = 1u << 6,
    kDcOffset = 1u << 7,
    kOutputStage = 1u << 8,  // input impedance
    kRespiration = 1u << 9,
    kMains = 1u << 10,
    kDrift = 1u << 11,
    kDynamicRange = 1u << 12,
    kBaselineReset = 1u << 13,
    kTableIndex = 1u << 14,  // --index of the IEC 60601-2-27 / -2-51 tables
    kPattern = 1u << 15,     // --pattern of IEC 60601-2-47
    kLead = 1u << 16,        // --lead of ANE20000
    kFile = 1u << 17,        // --file
    kChannel = 1u << 18,     // --channel of a multi-channel text file
    kLoop = 1u << 19,
};

// Options that shape the period uploaded for standalone playback.
constexpr uint32_t kStandaloneGroups =
    kAmplitude | kFrequency | kBpm | kPulseWidth | kEcgQrsT | kEcgPqrst | kDcOffset | kOutputStage;

struct OutputFunctionInfo {
    int code;
    const char* name;
    const char* description;
    uint32_t groups;
    double maxFrequencyHz;  // the highest frequency the function plays unchanged; 0: none applies
    int indexCount;         // waveforms selectable with --index/--pattern/--lead; 0: none
};

const std::vector<OutputFunctionInfo>& OutputFunctions();

// By name or by code ("ecg", "8"); throws UsageError for anything else.
const OutputFunctionInfo& FindOutputFunction(const std::string& nameOrCode);

bool IsEcgFunction(int code);
// Those the device can play standalone.
bool IsStandaloneFunction(int code);

}  // namespace orvoctl
