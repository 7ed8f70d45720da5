/*
 * Builds, from the rhythm library's tables, one row per rhythm listing the settings that rhythm
 * uses, each with its default and its command-line option name. FindRhythmRow rebuilds every row
 * on each call and matches the name exactly. SettingRule turns one setting into a real-valued
 * option rule bounded by the library's minimum and maximum, with the default added to its help
 * text.
 */
#include "orvoctl/rhythm_table.h"

#include <algorithm>

#include "orvoctl/errors.h"

namespace orvoctl {

std::vector<RhythmRow> RhythmRows()
{
    std::vector<RhythmRow> rows;
    for (int r = 0; r < ORVORhyRhythmCount(); ++r) {
        RhythmRow row{
            r, ORVORhyRhythmName(r), ORVORhyRhythmGroup(r), ORVORhyRhythmLabel(r), ORVORhyRhythmDescription(r), {}};
        ORVORhySettings defaults{};
        // Fills one set of defaults per rhythm, from which each used setting's default is read by
        // name.
        ORVORhyDefaultSettings(r, &defaults);
        for (int s = 0; s < ORVORhySettingCount(); ++s) {
            RhythmSetting setting{};
            ORVORhyGetSettingInfo(s, &setting.info);
            // Only a result of 1 counts as used.
            if (ORVORhyRhythmUsesSetting(r, setting.info.name) != 1)
                continue;
            ORVORhyGetSetting(&defaults, setting.info.name, &setting.defaultValue);
            setting.option = SettingOption(setting.info.name);
            row.settings.push_back(setting);
        }
        rows.push_back(row);
    }
    return rows;
}

RhythmRow FindRhythmRow(const std::string& name)
{
    const std::vector<RhythmRow> rows = RhythmRows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const RhythmRow& row) { return row.name == name; });
    if (found == rows.end())
        throw UsageError("no rhythm '" + name + "' (orvoctl rhythms lists them)");
    return *found;
}

std::string SettingOption(const std::string& setting)
{
    // Underscores become hyphens: heart_rate gives --heart-rate.
    std::string option = "--" + setting;
    std::replace(option.begin(), option.end(), '_', '-');
    return option;
}

OptionRule SettingRule(const RhythmSetting& setting)
{
    const ORVORhySettingInfo& info = setting.info;
    return OptionRule{setting.option.c_str(),
                      ValueKind::Real,
                      "N",
                      info.unit,
                      info.minimum,
                      info.maximum,
                      {},
                      std::string(info.description) + " (default " + FormatNumber(setting.defaultValue) + ")"};
}

}  // namespace orvoctl
