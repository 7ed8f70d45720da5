// C API: the rhythm table and the settings.
#include <cmath>
#include <cstdio>

#include "rhythms/error.h"
#include "rhythms/rhythms.h"
#include "rhythms/settings.h"

using namespace orvo::rhy;

namespace {

// Maps a rhythm number to its row of the table, or to null for a negative number or one past the
// end. The name, description, label and group getters hand that null back as a null string without
// setting an error.
const RhythmInfo* RhythmAt(int rhythm)
{
    const auto& rhythms = Rhythms();
    return rhythm >= 0 && static_cast<size_t>(rhythm) < rhythms.size() ? &rhythms[static_cast<size_t>(rhythm)]
                                                                       : nullptr;
}

}  // namespace

extern "C" {

ORVORHY_API const char* ORVORhyLastError(void)
{
    return LastError();
}

ORVORHY_API int ORVORhyLastErrorCode(void)
{
    return LastErrorCode();
}

ORVORHY_API int ORVORhyRhythmCount(void)
{
    return static_cast<int>(Rhythms().size());
}

ORVORHY_API const char* ORVORhyRhythmName(int rhythm)
{
    const RhythmInfo* info = RhythmAt(rhythm);
    return info != nullptr ? info->name : nullptr;
}

ORVORHY_API const char* ORVORhyRhythmDescription(int rhythm)
{
    const RhythmInfo* info = RhythmAt(rhythm);
    return info != nullptr ? info->description : nullptr;
}

ORVORHY_API const char* ORVORhyRhythmLabel(int rhythm)
{
    const RhythmInfo* info = RhythmAt(rhythm);
    return info != nullptr ? info->label : nullptr;
}

ORVORHY_API const char* ORVORhyRhythmGroup(int rhythm)
{
    const RhythmInfo* info = RhythmAt(rhythm);
    return info != nullptr ? info->group : nullptr;
}

ORVORHY_API int ORVORhyRhythmUsesSetting(int rhythm, const char* setting)
{
    // The checks run in order, rhythm first and then setting name, and each one fails through Fail
    // inside Guarded, whose result is returned.
    return Guarded([&] {
        if (RhythmAt(rhythm) == nullptr)
            Fail(ORVORHY_E_ARGUMENT, "no rhythm " + std::to_string(rhythm));
        if (FindSetting(RequiredText(setting, "setting name")) == nullptr)
            Fail(ORVORHY_E_ARGUMENT, std::string("no setting '") + setting + "'");
        // UsesSetting gets the caller's name as given, once it is known to match a setting.
        return UsesSetting(rhythm, setting) ? 1 : 0;
    });
}

ORVORHY_API int ORVORhyFindRhythm(const char* name)
{
    return Guarded([&] {
        // FindRhythm returns a negative number when no rhythm has that name.
        const int rhythm = FindRhythm(RequiredText(name, "rhythm name"));
        if (rhythm < 0)
            Fail(ORVORHY_E_ARGUMENT, std::string("no rhythm '") + name + "'");
        return rhythm;
    });
}

ORVORHY_API int ORVORhyDefaultSettings(int rhythm, ORVORhySettings* settings)
{
    return Guarded([&] {
        ORVORhySettings& out = Required(settings, "settings");
        if (RhythmAt(rhythm) == nullptr)
            Fail(ORVORHY_E_ARGUMENT, "no rhythm " + std::to_string(rhythm));
        // The whole settings block is replaced by the rhythm's defaults.
        out = DefaultSettings(rhythm);
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhySettingCount(void)
{
    return static_cast<int>(SettingRows().size());
}

ORVORHY_API int ORVORhyGetSettingInfo(int index, ORVORhySettingInfo* info)
{
    return Guarded([&] {
        ORVORhySettingInfo& out = Required(info, "setting info");
        const auto& rows = SettingRows();
        if (index < 0 || static_cast<size_t>(index) >= rows.size())
            Fail(ORVORHY_E_ARGUMENT, "no setting " + std::to_string(index));
        const SettingRow& setting = rows[static_cast<size_t>(index)];
        // Clearing first leaves no stale bytes in the text arrays, and each snprintf cuts its text
        // to fit its array and ends it with a null.
        out = ORVORhySettingInfo{};
        std::snprintf(out.name, sizeof out.name, "%s", setting.name);
        std::snprintf(out.unit, sizeof out.unit, "%s", setting.unit);
        out.minimum = setting.minimum;
        out.maximum = setting.maximum;
        std::snprintf(out.description, sizeof out.description, "%s", setting.description);
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhySetSetting(ORVORhySettings* settings, const char* name, double value)
{
    return Guarded([&] {
        // This function checks the name and value only for null before passing them to SetSetting.
        SetSetting(Required(settings, "settings"), RequiredText(name, "setting name"), value);
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhyGetSetting(const ORVORhySettings* settings, const char* name, double* value)
{
    return Guarded([&] {
        const ORVORhySettings& in = Required(settings, "settings");
        const SettingRow* setting = FindSetting(RequiredText(name, "setting name"));
        if (setting == nullptr)
            Fail(ORVORHY_E_ARGUMENT, std::string("no setting '") + name + "'");
        // field is a pointer to a member of the settings struct, so in.*field reads that setting
        // from the caller's block into *value.
        Required(value, "value") = in.*setting->field;
        return ORVORHY_OK;
    });
}

}  // extern "C"
