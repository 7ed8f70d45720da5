// rhythms [--json]: the rhythm library: each rhythm's name, group, label and
// what it plays, and the settings it uses with their ranges and defaults.
#include <cstdio>
#include <string>

#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/rhythm_table.h"

namespace orvoctl {

namespace {

// The only option; any word is refused in RunRhythms.
const std::vector<OptionRule> kRhythmsOptions = {
    {"--json", ValueKind::Flag, "", "", 0, 0, {}, "print the table as one JSON object"},
};

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    // Bytes are read unsigned so that bytes of 0x80 and above are not taken for negative values
    // below 0x20; they pass through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Writes the JSON by hand: each element after the first is preceded by a comma, strings go through
// JsonText and numbers through FormatNumber unquoted. Minimum and maximum come from the setting's
// info, but the default comes from the row's own defaultValue.
void PrintJson(const std::vector<RhythmRow>& rows)
{
    std::printf("{\"rhythms\": [");
    for (size_t r = 0; r < rows.size(); ++r) {
        const RhythmRow& row = rows[r];
        std::printf("%s\n {\"name\": %s, \"group\": %s, \"label\": %s, \"description\": %s, \"settings\": [",
                    r == 0 ? "" : ",", JsonText(row.name).c_str(), JsonText(row.group).c_str(),
                    JsonText(row.label).c_str(), JsonText(row.description).c_str());
        for (size_t s = 0; s < row.settings.size(); ++s) {
            const ORVORhySettingInfo& info = row.settings[s].info;
            std::printf("%s\n  {\"name\": %s, \"unit\": %s, \"minimum\": %s, \"maximum\": %s, \"default\": %s, "
                        "\"description\": %s}",
                        s == 0 ? "" : ",", JsonText(info.name).c_str(), JsonText(info.unit).c_str(),
                        FormatNumber(info.minimum).c_str(), FormatNumber(info.maximum).c_str(),
                        FormatNumber(row.settings[s].defaultValue).c_str(), JsonText(info.description).c_str());
        }
        std::printf("]}");
    }
    std::printf("\n]}\n");
}

// One padded line per rhythm, then one indented line per setting giving its option, its default
// and its range with the unit, e.g. "--rate 75 (30..200 bpm)".
void PrintText(const std::vector<RhythmRow>& rows)
{
    for (const RhythmRow& row : rows) {
        std::printf("%-26s %-12s %-7s %s\n", row.name.c_str(), row.group.c_str(), row.label.c_str(),
                    row.description.c_str());
        for (const RhythmSetting& setting : row.settings)
            std::printf("    %-22s %s (%s..%s%s%s)\n", setting.option.c_str(),
                        FormatNumber(setting.defaultValue).c_str(), FormatNumber(setting.info.minimum).c_str(),
                        FormatNumber(setting.info.maximum).c_str(), setting.info.unit[0] != '\0' ? " " : "",
                        setting.info.unit);
    }
    std::printf("\nEach setting is shown with the rhythm's default and its range; orvoctl rhythm NAME --help\n"
                "says what each does. orvoctl rhythm NAME plays one.\n");
}

}  // namespace

const std::vector<OptionRule>& RhythmsOptionRules()
{
    return kRhythmsOptions;
}

// Takes no words; --json only switches between the two printers.
int RunRhythms(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, kRhythmsOptions, "rhythms");
    if (!parsed.words().empty())
        throw UsageError("rhythms takes no words: orvoctl rhythms [--json]");
    const std::vector<RhythmRow> rows = RhythmRows();
    if (parsed.has("--json"))
        PrintJson(rows);
    else
        PrintText(rows);
    return kExitOk;
}

}  // namespace orvoctl
