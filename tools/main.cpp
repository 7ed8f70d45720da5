// orvoctl: the test engineer's command line for the ECG patient simulator.
// Every failure is an exception (errors.h) that ends here as a message and an
// exit code: 0 done, 1 the device, the library or a file failed, 2 a usage or
// range error, 130/143 interrupted.
#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include "commands/commands.h"
#include "errors.h"
#include "global_options.h"
#include "help_texts.h"
#include "progress.h"
#include "signals.h"

namespace {

using namespace orvoctl;

using Command = int (*)(const GlobalOptions&);

const std::map<std::string, Command> kCommands = {
    {"list", RunList},
    {"info", RunInfo},
    {"functions", RunFunctions},
    {"play", RunPlay},
    {"scan", RunScan},
    {"standalone", RunStandalone},
    {"store", RunStore},
    {"stop", RunStop},
    {"plot", RunPlot},
    {"record-info", RunRecordInfo},
    {"play-record", RunPlayRecord},
    {"record", RunRecord},
    {"dump-table", RunDumpTable},
    {"version", RunVersion},
#ifdef ORVOCTL_WITH_RHYTHMS
    {"run", RunRun},
#endif
#ifdef ORVOCTL_WITH_SCORING
    {"score", RunScore},
#endif
};

void PrintError(const std::exception& error)
{
    ClearProgressLine();
    std::fflush(stdout);
    std::fprintf(stderr, "orvoctl: %s\n", error.what());
}

int Run(int argc, char** argv)
{
    const GlobalOptions options = ParseGlobalOptions(argc, argv);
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
    const auto command = kCommands.find(options.command);
    if (command == kCommands.end())
        throw UsageError("unknown command '" + options.command + "' (see orvoctl --help)");
    if (AsksForHelp(options.args)) {
        std::fputs(CommandHelp(options.command, options.args).c_str(), stdout);
        return kExitOk;
    }
    return command->second(options);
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
