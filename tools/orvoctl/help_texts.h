// The help texts: orvoctl --help and orvoctl COMMAND --help.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvoctl {

// The titles under which the play options are grouped: the groups of
// function_table.h each title covers (0: the options every play takes).
struct PlayGroupTitle {
    uint32_t groups;
    const char* title;
};
const std::vector<PlayGroupTitle>& PlayGroupTitles();

// orvoctl --help: the commands of the command table, the global options, the
// exit codes.
std::string GeneralHelp();
// True when the arguments ask for help (--help or -h anywhere).
bool AsksForHelp(const std::vector<std::string>& args);

// orvoctl COMMAND --help of each command. For play, record, standalone and
// store followed by a function name, only the options of that function.
std::string ListHelp(const std::vector<std::string>& args);
std::string InfoHelp(const std::vector<std::string>& args);
std::string FunctionsHelp(const std::vector<std::string>& args);
std::string PlayHelp(const std::vector<std::string>& args);
std::string ScanHelp(const std::vector<std::string>& args);
std::string StandaloneHelp(const std::vector<std::string>& args);
std::string StoreHelp(const std::vector<std::string>& args);
std::string StopHelp(const std::vector<std::string>& args);
std::string PlotHelp(const std::vector<std::string>& args);
std::string RecordInfoHelp(const std::vector<std::string>& args);
std::string PlayRecordHelp(const std::vector<std::string>& args);
std::string RecordHelp(const std::vector<std::string>& args);
std::string DumpTableHelp(const std::vector<std::string>& args);
std::string RunHelp(const std::vector<std::string>& args);      // with liborvo_rhythms only
std::string RhythmsHelp(const std::vector<std::string>& args);  // with liborvo_rhythms only
std::string RhythmHelp(const std::vector<std::string>& args);   // with liborvo_rhythms only
std::string VersionHelp(const std::vector<std::string>& args);

}  // namespace orvoctl
