// functions: every output function with its code, name and options.
#include <cstdio>
#include <string>

#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/function_table.h"
#include "orvoctl/play_options.h"

namespace orvoctl {

namespace {

constexpr size_t kLineWidth = 100;
constexpr size_t kIndent = 8;

void PrintWrapped(const std::string& words)
{
    std::string line(kIndent, ' ');
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(start, end - start);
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

}  // namespace

int RunFunctions(const GlobalOptions& options)
{
    ExpectNoArguments(options);
    std::printf("code  name            what it plays\n");
    for (const auto& function : OutputFunctions()) {
        std::printf("%4d  %-15s %s%s\n", function.code, function.name, function.description,
                    IsStandaloneFunction(function.code) ? " (also standalone)" : "");
        if (function.groups != 0)
            PrintWrapped(OptionNamesOfGroups(function.groups));
    }
    std::printf("\nplay NAME takes --seconds and --record as well; orvoctl play --help gives the ranges.\n");
    return kExitOk;
}

}  // namespace orvoctl
