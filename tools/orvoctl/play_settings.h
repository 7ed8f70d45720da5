// The settings of one play, standalone or store command: parsed, checked
// against the function and the setters' ranges before connecting, then
// applied through the library's setters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orvoctl/function_table.h"
#include "orvoctl/option_parser.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/recording_file.h"

namespace orvoctl {

struct PlaySettings {
    const OutputFunctionInfo* function = nullptr;
    ParsedOptions options;
    double frequencyHz = 1.0;    // the library's default when none is given
    double periodSeconds = 1.0;  // of one waveform period (or the table, or the file)
    std::unique_ptr<RecordingFile> recording;

    bool has(const char* name) const { return options.has(name); }
};

// args: NAME [OPTIONS]. groups: the option groups the command takes at all;
// common: whether it takes --seconds and --record. Throws UsageError.
PlaySettings ParsePlaySettings(const std::vector<std::string>& args, const std::string& command, uint32_t groups,
                               bool common);

// After connecting: every setting through its setter, in an order the
// setters' interplay needs. Throws DeviceError (no answer) or UsageError
// (a value the library refused).
void ApplySettings(const PlaySettings& settings);

// Starts streaming the function with its test (dynamic range, baseline reset).
void StartFunction(const PlaySettings& settings);

// The divisor of the main channel while respiration is on (1 without).
double MainChannelAttenuation(const PlaySettings& settings);

// How long play streams: --seconds, or one period of a table with --loop off
// (the library repeats tables itself); 0: no limit.
double PlaySeconds(const PlaySettings& settings);
// A recording played once stops by itself.
bool MayEndByItself(const PlaySettings& settings);

// The wait of a run of the function: PlaySeconds, MayEndByItself, and a
// progress label of doing ("playing") and DescribeSettings.
PlayWait SettingsWait(const PlaySettings& settings, const std::string& doing);

// "ecg at 72 beats/min", "iec227 waveform 3": for messages.
std::string DescribeSettings(const PlaySettings& settings);

// 0 on success, else throws: DeviceError for -1 (the device did not answer),
// UsageError naming the option's range for any other refusal.
void CheckSetter(int result, const char* option);

}  // namespace orvoctl
