/*
 * Handles the optional --json argument and prints JSON documents on stdout.
 */
#include "orvoctl/json_output.h"

#include <cstdio>

#include "orvoctl/commands.h"
#include "orvoctl/errors.h"

namespace orvoctl {

bool TakeJsonFlag(const GlobalOptions& options)
{
    if (options.args.size() == 1 && options.args[0] == "--json")
        return true;
    ExpectNoArguments(options);
    return false;
}

void PrintJson(const Json& document)
{
    // Two-space indent; invalid UTF-8 is replaced instead of throwing.
    std::printf("%s\n", document.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

}  // namespace orvoctl
