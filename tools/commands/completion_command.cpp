// help [COMMAND] and completion bash|zsh.
#include <cstdio>

#include "orvoctl/command_table.h"
#include "orvoctl/commands.h"
#include "orvoctl/completion.h"
#include "orvoctl/errors.h"
#include "orvoctl/help_texts.h"

namespace orvoctl {

// With no argument, prints the general help. Otherwise the first argument names a command, and the
// remaining words go to that command's help function.
int RunHelp(const GlobalOptions& options)
{
    if (options.args.empty()) {
        std::fputs(GeneralHelp().c_str(), stdout);
        return kExitOk;
    }
    const CommandRow* command = FindCommand(options.args[0]);
    if (command == nullptr)
        throw UsageError("unknown command '" + options.args[0] + "' (see orvoctl --help)");
    // Drops the command name, so "help play sine" passes {"sine"}.
    const std::vector<std::string> rest(options.args.begin() + 1, options.args.end());
    std::fputs(command->help(rest).c_str(), stdout);
    return kExitOk;
}

int RunCompletion(const GlobalOptions& options)
{
    // Exactly one word is required. CompletionScript alone decides which shells it accepts.
    if (options.args.size() != 1)
        throw UsageError("completion needs the shell: bash or zsh (see orvoctl completion --help)");
    std::fputs(CompletionScript(options.args[0]).c_str(), stdout);
    return kExitOk;
}

}  // namespace orvoctl
