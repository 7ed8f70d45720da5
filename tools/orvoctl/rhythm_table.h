// The rhythm library's table as orvoctl shows and takes it: each rhythm
// with its group, what it plays and the settings it uses (their ranges and
// the rhythm's defaults), read from liborvo_rhythms. Settings on the command
// line are "--" and the setting's name with dashes: --f-wave-hz 6.
#pragma once

#include <string>
#include <vector>

#include "orvo_rhythms.h"
#include "orvoctl/option_parser.h"

namespace orvoctl {

struct RhythmSetting {
    ORVORhySettingInfo info;
    double defaultValue;
    std::string option;  // "--f-wave-hz"
};

struct RhythmRow {
    int index;
    std::string name;
    std::string group;
    std::string label;
    std::string description;
    std::vector<RhythmSetting> settings;  // those it uses
};

std::vector<RhythmRow> RhythmRows();
// Throws UsageError naming the rhythms for an unknown name.
RhythmRow FindRhythmRow(const std::string& name);

// "--f-wave-hz" for "f_wave_hz".
std::string SettingOption(const std::string& setting);
// The command-line rule of a setting: its range and unit (the library
// checks the rest, whole numbers, when the value is set). It points into
// setting, which must outlive it.
OptionRule SettingRule(const RhythmSetting& setting);

}  // namespace orvoctl
