// The manual of orvoctl: every command and every option of the help texts is
// described in docs/orvoctl.md, and the man page is made from it.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "orvoctl_runner.h"

namespace orvo::test {
namespace {

// Checks the manual and the generated man page against the built orvoctl. The command list grows
// with the same build options that add commands, and it drives both tests. The first test gathers
// every long option printed by the global and per-command help and looks each one up in the
// manual. The second checks that the roff page has its header, its sections, one subsection per
// command, and no converter placeholder left over. Both tests skip when no orvoctl path is known,
// and each does nothing when its file macro is undefined.
const char* const kCommands[] = {
    "list",    "info",   "functions",  "play",        "scan",        "standalone", "store",
    "stop",    "plot",   "dump-table", "record-info", "play-record", "record",     "version",
#ifdef ORVOCTL_WITH_RHYTHMS
    "rhythms", "rhythm", "run",
#endif
#ifdef ORVOCTL_WITH_SCORING
    "score",
#endif
#ifdef ORVOCTL_WITH_PANEL
    "panel",
#endif
};

std::set<std::string> OptionsIn(const std::string& help)
{
    std::set<std::string> options;
    // A long option is "--" followed by a lowercase letter and at least one more letter or hyphen,
    // at the start or after whitespace, so "--x" and a mid-word "a--b" are not taken; group 2 is
    // the option without the leading space.
    const std::regex option("(^|\\s)(--[a-z][a-z-]+)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

class OrvoctlManual : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (OrvoctlPath().empty())
            GTEST_SKIP() << "this build has no orvoctl";
    }
};

TEST_F(OrvoctlManual, DescribesEveryCommandAndEveryOptionOfTheHelp)
{
#ifdef ORVOCTL_MANUAL
    const std::string manual = ReadFile(ORVOCTL_MANUAL);
    ASSERT_FALSE(manual.empty());
    std::set<std::string> options = OptionsIn(RunOrvoctl({"--help"}).out);
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        // The command must appear as a whole word on some level-three heading line; a hyphen
        // counts as a word boundary, so "record" is also satisfied by a "record-info" heading.
        const std::regex heading("\n### [^\n]*\\b" + std::string(command) + "\\b");
        EXPECT_TRUE(std::regex_search(manual, heading)) << "no section for " << command;
        const ProcessResult help = RunOrvoctl({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        for (const auto& option : OptionsIn(help.out))
            options.insert(option);
    }
    // Guards against help that yielded almost no options, such as a run that printed nothing,
    // which would let the loop below pass without checking anything.
    EXPECT_GT(options.size(), 50u);
    for (const auto& option : options)
        EXPECT_TRUE(std::regex_search(manual, std::regex("(^|[^a-z-])" + option + "([^a-z-]|$)")))
            << option << " is not in the manual";
#endif
}

TEST_F(OrvoctlManual, ManPageIsMadeFromTheManual)
{
#ifdef ORVOCTL_MAN_PAGE
    const std::string page = ReadFile(ORVOCTL_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << ORVOCTL_MAN_PAGE;
    // rfind at position 0 is a prefix test: the page must begin with the tbl preprocessor line and
    // then the title line.
    EXPECT_EQ(page.rfind("'\\\" t\n.TH ORVOCTL 1 ", 0), 0u) << page.substr(0, 80);
    for (const char* section : {".SH \"NAME\"", ".SH \"SYNOPSIS\"", ".SH \"EXIT STATUS\"", ".SH \"JOBS\""})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    std::string subsections;
    for (const auto& line : Lines(page))
        if (line.rfind(".SS ", 0) == 0)
            subsections += line + "\n";
    for (std::string command : kCommands) {
        // After "-" becomes "\-", the hyphen sits at at + 1, so the search resumes at at + 2; for
        // example, "dump-table" becomes "dump\-table".
        for (size_t at = command.find('-'); at != std::string::npos; at = command.find('-', at + 2))
            command.replace(at, 1, "\\-");  // roff's minus
        EXPECT_NE(subsections.find(command), std::string::npos) << command << " in\n" << subsections;
    }
    EXPECT_NE(page.find("\\fB\\-\\-pacing\\-amplitude MV\\fR"), std::string::npos);
    EXPECT_NE(page.find(".TS\n"), std::string::npos) << "tables go through tbl";
    EXPECT_EQ(page.find('@'), std::string::npos) << "no placeholder of the converter is left";
#endif
}

}  // namespace
}  // namespace orvo::test
