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

// A capture is written as it streams: any length (up to --seconds' range).
constexpr double kMaxCaptureSeconds = 1e7;
// A capture held in memory until it is drawn or written (rhythm --out and
// --plot): 640 kB a second.
constexpr double kMaxHeldCaptureSeconds = 300.0;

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
// --record FILE of play and scan, --capture-rate R of them and of record.
const OptionRule& RecordToRule();
const OptionRule& CaptureRateRule();
// The --record file, checked by CheckCaptureFileName; "" when not given.
std::string RecordPath(const ParsedOptions& options);

// Removes "--out FILE" (or "--out=FILE") from args and returns FILE, "" when
// absent. Throws UsageError when it has no value.
std::string TakeOutOption(std::vector<std::string>& args);

// Throws UsageError unless path ends in .edf, .hea or .csv (any case).
void CheckCaptureFileName(const std::string& path, const std::string& option = "--out");

}  // namespace orvoctl
