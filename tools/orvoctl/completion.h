// Shell completion for bash and zsh, generated from orvoctl's command table:
// the commands, the words each takes first (function names, "sine|ecg", ...)
// and the options its --help lists.
#pragma once

#include <string>

namespace orvoctl {

// The completion script for shell "bash" or "zsh"; throws UsageError for others.
std::string CompletionScript(const std::string& shell);

}  // namespace orvoctl
