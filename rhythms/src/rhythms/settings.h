// The settings of a rhythm by name, unit and range: one table serves the C
// API, the sequence files and the Python package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvo_rhythms.h"
#include "orvo_support/number_text.h"

namespace orvo::rhy {

using Settings = ORVORhySettings;

struct SettingRow {
    const char* name;
    double Settings::*field;
    const char* unit;
    double minimum;
    double maximum;
    const char* description;
    // Words the sequence files may use for the values 0, 1, 2, ... (NULL-ended), or NULL.
    const char* const* choices;
};

const std::vector<SettingRow>& SettingRows();
// NULL when there is no setting of that name.
const SettingRow* FindSetting(std::string_view name);

// The defaults every rhythm starts from (the ECG model's defaults at 60/min).
Settings BaseSettings();

// Throws ORVORHY_E_RANGE naming the first setting outside its range.
void CheckSettings(const Settings& settings);
// Throws ORVORHY_E_RANGE (or ORVORHY_E_ARGUMENT for an unknown name); sets nothing then.
void SetSetting(Settings& settings, std::string_view name, double value);

using support::FormatNumber;

}  // namespace orvo::rhy
