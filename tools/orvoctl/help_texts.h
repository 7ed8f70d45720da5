// The help texts: orvoctl --help and orvoctl COMMAND --help.
#pragma once

#include <string>
#include <vector>

namespace orvoctl {

std::string GeneralHelp();
// Empty for an unknown command. For play, standalone and store followed by a
// function name, only the options of that function.
std::string CommandHelp(const std::string& command, const std::vector<std::string>& args = {});
// True when the arguments ask for help (--help or -h anywhere).
bool AsksForHelp(const std::vector<std::string>& args);

}  // namespace orvoctl
