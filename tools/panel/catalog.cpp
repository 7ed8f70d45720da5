/*
 * Builds the JSON catalog the panel offers. It holds the output functions with the options each
 * one takes, the option rules themselves, the titled option groups, the rhythms with their default
 * settings, the settings' ranges, the recordings and sequences found in the two folders, and the
 * few options a played recording takes. Each call reads everything afresh from the function table,
 * the play options, liborvo_rhythms and the record options, so the catalog follows the loaded
 * library and tables.
 */
#include "orvoctl/panel/catalog.h"

#include "orvo_rhythms.h"
#include "orvo_support/core_tables.h"
#include "orvoctl/function_table.h"
#include "orvoctl/help_texts.h"
#include "orvoctl/panel/played_sources.h"
#include "orvoctl/panel/sequence_job.h"
#include "orvoctl/play_options.h"
#include "orvoctl/record_options.h"

namespace orvoctl::panel {

namespace {

using Json = nlohmann::json;

// The functions of the standard tables, offered apart from the others.
constexpr uint32_t kTableGroups = kTableIndex | kPattern | kLead;
// The panel does not offer functions, or list options in groups, that carry any of these bits.
constexpr uint32_t kLeftOut = kPanelLeftOut;

const char* KindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Flag:
        return "flag";
    case ValueKind::Real:
        return "real";
    case ValueKind::Integer:
        return "integer";
    case ValueKind::Choice:
        return "choice";
    case ValueKind::Text:
        return "text";
    }
    // Reached only by a value outside the listed kinds.
    return "text";
}

Json Describe(const OptionRule& rule)
{
    Json option = {{"name", rule.name},
                   {"kind", KindName(rule.kind)},
                   {"unit", rule.unit},
                   {"help", rule.help},
                   {"range", DescribeRange(rule)}};
    // Bounds are sent only for the numeric kinds; flags, choices and text have none.
    if (rule.kind == ValueKind::Real || rule.kind == ValueKind::Integer) {
        option["low"] = rule.low;
        option["high"] = rule.high;
    }
    // An option tied to a core parameter shows that parameter's initial value as its default,
    // formatted by FormatNumber.
    if (rule.parameter != nullptr)
        option["default"] = FormatNumber(orvo::support::CoreParameter(rule.parameter).initial);
    Json choices = Json::array();
    for (const auto& choice : rule.choices)
        choices.push_back(choice.word);
    if (!choices.empty())
        option["choices"] = choices;
    return option;
}

Json Functions()
{
    Json functions = Json::array();
    for (const auto& function : OutputFunctions()) {
        // Code 0 and the functions in a left-out group are skipped.
        if (function.code == 0 || (function.groups & kLeftOut) != 0)
            continue;
        Json options = Json::array();
        for (const auto& option : PlayOptions())
            if (option.group != 0 && (option.group & function.groups & ~kLeftOut) != 0)
                options.push_back(option.rule.name);
        // "standard" is true for the functions in any of the standard-table groups.
        functions.push_back({{"name", function.name},
                             {"code", function.code},
                             {"description", function.description},
                             {"standard", (function.groups & kTableGroups) != 0},
                             {"options", options}});
    }
    return functions;
}

Json Options()
{
    Json options = Json::object();
    // Keyed by option name, so the name lists in functions and groups can look up their rules
    // here.
    for (const auto& option : PlayOptions())
        if (option.group != 0)
            options[option.rule.name] = Describe(option.rule);
    return options;
}

Json Groups()
{
    Json groups = Json::array();
    for (const auto& title : PlayGroupTitles()) {
        // Titles without group bits are skipped.
        if (title.groups == 0)
            continue;
        Json names = Json::array();
        for (const auto& option : PlayOptions())
            if ((option.group & title.groups) != 0 && (option.group & kLeftOut) == 0)
                names.push_back(option.rule.name);
        groups.push_back({{"title", title.title}, {"options", names}});
    }
    return groups;
}

Json Rhythms()
{
    Json rhythms = Json::array();
    for (int r = 0; r < ORVORhyRhythmCount(); ++r) {
        ORVORhySettings settings{};
        // Each rhythm gets its own defaults. A setting whose info or value the library does not
        // return is left out of that rhythm's defaults rather than sent as zero.
        ORVORhyDefaultSettings(r, &settings);
        Json defaults = Json::object();
        for (int s = 0; s < ORVORhySettingCount(); ++s) {
            ORVORhySettingInfo info{};
            double value = 0.0;
            if (ORVORhyGetSettingInfo(s, &info) == ORVORHY_OK &&
                ORVORhyGetSetting(&settings, info.name, &value) == ORVORHY_OK)
                defaults[info.name] = FormatNumber(value);
        }
        rhythms.push_back(
            {{"name", ORVORhyRhythmName(r)}, {"description", ORVORhyRhythmDescription(r)}, {"defaults", defaults}});
    }
    return rhythms;
}

Json RhythmSettings()
{
    Json settings = Json::array();
    for (int s = 0; s < ORVORhySettingCount(); ++s) {
        ORVORhySettingInfo info{};
        if (ORVORhyGetSettingInfo(s, &info) != ORVORHY_OK)
            continue;
        // A setting whose info the library does not return was skipped above, so the list can be
        // shorter than ORVORhySettingCount.
        settings.push_back({{"name", info.name},
                            {"unit", info.unit},
                            {"low", info.minimum},
                            {"high", info.maximum},
                            {"range", FormatNumber(info.minimum) + ".." + FormatNumber(info.maximum) +
                                          (info.unit[0] != '\0' ? std::string(" ") + info.unit : "")},
                            {"help", info.description}});
    }
    return settings;
}

Json RecordingOptions()
{
    Json options = Json::array();
    // Only --signal, --start and --seconds from play-record's rules, in the order those rules list
    // them.
    for (const auto& rule : PlayRecordOptionRules())
        if (std::string(rule.name) == "--signal" || std::string(rule.name) == "--start" ||
            std::string(rule.name) == "--seconds")
            options.push_back(Describe(rule));
    return options;
}

}  // namespace

Json MakeCatalog(const std::string& recordingsDir, const std::string& sequencesDir)
{
    return {{"functions", Functions()},
            {"options", Options()},
            {"groups", Groups()},
            {"rhythms", Rhythms()},
            {"rhythmSettings", RhythmSettings()},
            {"recordings", RecordingNames(recordingsDir)},
            {"recordingOptions", RecordingOptions()},
            {"sequences", ListSequences(sequencesDir)}};
}

}  // namespace orvoctl::panel
