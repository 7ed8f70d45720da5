// The options of record-info, play-record and record for recordings read
// through liborvo_recordings (WFDB, EDF/EDF+/BDF, CSV): which signal, which
// section, how to read a CSV file, and how long a capture may be. No library
// call here, so every build has the help texts.
#pragma once

#include <string>
#include <vector>

#include "orvo.h"
#include "orvoctl/option_parser.h"

namespace orvoctl {

// A capture is held in memory until it is written: 16 bytes per sample at
// 40000 samples/s, 640 kB per second; 300 s hold 192 MB.
constexpr double kMaxCaptureSeconds = 300.0;
constexpr double kCaptureBytesPerSecond = 16.0 * ORVO_STREAM_SAMPLES_PER_S;

// record-info: how to read the file.
const std::vector<OptionRule>& RecordInfoOptionRules();
// play-record: reading, the signal and the section, --loop and --force.
const std::vector<OptionRule>& PlayRecordOptionRules();
// record with a recording: those of play-record, --out and --capture.
const std::vector<OptionRule>& RecordFromFileOptionRules();
// The option --out FILE of record, also for an output function.
const OptionRule& RecordOutRule();
// --seconds of record NAME: play and capture this long (at most the capture's limit).
const OptionRule& RecordSecondsRule();
// --capture of record PATH.
const OptionRule& RecordCaptureRule();

// Removes "--out FILE" (or "--out=FILE") from args and returns FILE, "" when
// absent. Throws UsageError when it has no value.
std::string TakeOutOption(std::vector<std::string>& args);

// Throws UsageError unless path ends in .edf, .hea or .csv (any case).
void CheckCaptureFileName(const std::string& path);

}  // namespace orvoctl
