// orvoctl's commands in one table, which drives the dispatch, the command
// list of orvoctl --help and each command's own --help: a new command is one
// row.
#pragma once

#include <string>
#include <vector>

#include "orvoctl/global_options.h"

namespace orvoctl {

struct CommandRow {
    const char* name;   // "play"
    const char* usage;  // its line in orvoctl --help: "play NAME [OPTIONS]"
    const char* summary;
    int (*run)(const GlobalOptions& options);  // returns the exit code or throws
    // orvoctl COMMAND --help; the arguments may narrow it (play ecg --help).
    std::string (*help)(const std::vector<std::string>& args);
};

// In the order orvoctl --help lists them.
const std::vector<CommandRow>& Commands();
// Null for a name that is no command of this build.
const CommandRow* FindCommand(const std::string& name);

}  // namespace orvoctl
