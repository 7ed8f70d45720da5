// orvoctl: the test engineer's command line for the ECG patient simulator.
// Every failure is an exception (errors.h) that ends here as a message and an
// exit code: 0 done, 1 the device, the library or a file failed, 2 a usage or
// range error, 130/143 interrupted.
#include <cstdio>
#include <exception>
#include <string>

#include "orvoctl/command_table.h"
#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/global_options.h"
#include "orvoctl/help_texts.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/progress.h"

namespace {

using namespace orvoctl;

void PrintError(const std::exception& error)
{
    ClearProgressLine();
    std::fflush(stdout);
    std::fprintf(stderr, "orvoctl: %s\n", error.what());
}

int Run(int argc, char** argv)
{
    const GlobalOptions options = ParseGlobalOptions(argc, argv);
    SetVerbosity(options.verbosity);
    SetStrictStream(options.strict);
    if (options.version)
        return RunVersion(options);
    if (options.help) {
        std::fputs(GeneralHelp().c_str(), stdout);
        return kExitOk;
    }
    if (options.command.empty()) {
        std::fputs(GeneralHelp().c_str(), stderr);
        return kExitUsage;
    }
    const CommandRow* command = FindCommand(options.command);
    if (command == nullptr)
        throw UsageError("unknown command '" + options.command + "' (see orvoctl --help)");
    if (AsksForHelp(options.args)) {
        std::fputs(command->help(options.args).c_str(), stdout);
        return kExitOk;
    }
    return command->run(options);
}

}  // namespace

int main(int argc, char** argv)
{
    InstallSignalHandling();
    int code = kExitOk;
    try {
        code = Run(argc, argv);
    } catch (const Interrupted& interrupted) {
        code = interrupted.exitCode();
    } catch (const UsageError& error) {
        PrintError(error);
        code = kExitUsage;
    } catch (const DeviceLost& error) {
        EmergencyExit(kExitFailure, error.what());
    } catch (const std::exception& error) {
        PrintError(error);
        code = kExitFailure;
    }
    if (code == kExitOk && StopCode() != 0)
        code = StopCode();
    ExitNow(code);
}
