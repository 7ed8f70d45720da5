// functions: every output function with its code, name and options.
#include <algorithm>
#include <cstdio>
#include <string>

#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/function_table.h"
#include "orvoctl/json_output.h"
#include "orvoctl/play_options.h"

namespace orvoctl {

namespace {

// Option lists wrap at 100 columns, and each line is indented 8 spaces.
constexpr size_t kLineWidth = 100;
constexpr size_t kIndent = 8;

// Greedy word wrap. A word joins the current line unless it and its separating space would pass
// kLineWidth; then the line is printed and a fresh indented one begun. A line holding only the
// indent is never printed, so an overlong word still gets a line to itself.
void PrintWrapped(const std::string& words)
{
    std::string line(kIndent, ' ');
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(start, end - start);
        // For example, a 95-character line plus a 5-letter word and its space makes 101, so the
        // line is flushed first.
        if (line.size() + word.size() + 1 > kLineWidth && line.size() > kIndent) {
            std::printf("%s\n", line.c_str());
            line.assign(kIndent, ' ');
        }
        line += (line.size() > kIndent ? " " : "") + word;
        start = end + 1;
    }
    if (line.size() > kIndent)
        std::printf("%s\n", line.c_str());
}

void PrintFunctionsJson()
{
    Json functions = Json::array();
    for (const auto& function : OutputFunctions()) {
        Json options = Json::array();
        const std::string names = OptionNamesOfGroups(function.groups);
        // Splits the space-separated names into an array. The min turns npos into the string's
        // end, so the last name is taken and the loop stops.
        for (size_t start = 0; start < names.size();) {
            const size_t end = std::min(names.find(' ', start), names.size());
            options.push_back(names.substr(start, end - start));
            start = end + 1;
        }
        // max_frequency_hz becomes JSON null when the table gives no positive limit.
        functions.push_back(
            {{"code", function.code},
             {"name", function.name},
             {"plays", function.description},
             {"standalone", IsStandaloneFunction(function.code)},
             {"max_frequency_hz", function.maxFrequencyHz > 0.0 ? Json(function.maxFrequencyHz) : Json()},
             {"waveforms", function.indexCount},
             {"options", options}});
    }
    PrintJson({{"functions", functions}});
}

}  // namespace

int RunFunctions(const GlobalOptions& options)
{
    // With --json, only the JSON document is printed, without the table header or trailing note.
    if (TakeJsonFlag(options)) {
        PrintFunctionsJson();
        return kExitOk;
    }
    std::printf("code  name            what it plays\n");
    for (const auto& function : OutputFunctions()) {
        std::printf("%4d  %-15s %s%s\n", function.code, function.name, function.description,
                    IsStandaloneFunction(function.code) ? " (also standalone)" : "");
        // Functions without option groups get no option line.
        if (function.groups != 0)
            PrintWrapped(OptionNamesOfGroups(function.groups));
    }
    std::printf("\nplay NAME takes --seconds and --record as well; orvoctl play --help gives the ranges.\n");
    return kExitOk;
}

}  // namespace orvoctl
