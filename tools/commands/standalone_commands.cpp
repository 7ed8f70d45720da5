// standalone, store and stop: playback from the device's own memory.
#include <cstdio>
#include <functional>

#include "orvo.h"
#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

constexpr int kRomSlot = 1;  // the slot the library stores into

// Parses the play settings with the standalone option groups and refuses any function
// IsStandaloneFunction rejects, before any port is opened.
PlaySettings ParseStandalone(const GlobalOptions& options)
{
    PlaySettings settings = ParsePlaySettings(options.args, options.command, kStandaloneGroups, false);
    if (!IsStandaloneFunction(settings.function->code))
        throw UsageError(std::string(settings.function->name) +
                         " cannot play standalone: the device plays functions 1..8 (sine .. ecg) from its memory");
    return settings;
}

// Connects, applies the settings and runs the device's step under a progress
// line (an upload and a store take a while); returns the step's result.
int ConnectAndRun(Session& session, const PlaySettings& settings, const std::string& doing,
                  const std::function<int()>& step)
{
    session.Connect();
    ApplySettings(settings);
    // The ticker is created before the step and lives until the function returns, so its progress
    // line stays up while the step runs.
    const ProgressTicker ticker(doing + " " + DescribeSettings(settings));
    return step();
}

// Reads an output-signal result: 0 is success, -1 means no answer, and any other value is a
// refusal reported with its number.
void CheckOutputSignal(int result, const std::string& what)
{
    if (result == -1)
        throw DeviceError(DeviceName() + " did not answer (" + what + ")");
    if (result != 0)
        throw DeviceError(DeviceName() + " refused " + what + " (result " + std::to_string(result) + ")");
}

}  // namespace

int RunStandalone(const GlobalOptions& options)
{
    const PlaySettings settings = ParseStandalone(options);
    Session session(options);
    // The lambda runs inside ConnectAndRun, after the settings have been applied.
    const int result = ConnectAndRun(session, settings, "uploading one period of",
                                     [&] { return ORVOOutputSignal(settings.function->code); });
    CheckOutputSignal(result, "the standalone upload");
    // Released only after a successful upload; on a throw the Session destructor releases instead.
    session.Release();
    std::printf("standalone playback of %s started on %s\n", DescribeSettings(settings).c_str(),
                session.devicePath().c_str());
    return kExitOk;
}

int RunStore(const GlobalOptions& options)
{
    const PlaySettings settings = ParseStandalone(options);
    Session session(options);
    const int stored =
        ConnectAndRun(session, settings, "storing in ROM slot " + std::to_string(kRomSlot) + " one period of",
                      [&] { return ORVOSaveToStandaloneMode(settings.function->code); });
    // Unlike the upload, storing succeeds only on a result of exactly 1; any other value is
    // treated as unconfirmed.
    if (stored != 1)
        throw DeviceError(DeviceName() + " did not confirm ROM slot " + std::to_string(kRomSlot) +
                          ": the waveform may not be stored");
    session.Release();
    std::printf("stored %s in ROM slot %d of %s\n", DescribeSettings(settings).c_str(), kRomSlot,
                session.devicePath().c_str());
    return kExitOk;
}

int RunStop(const GlobalOptions& options)
{
    ExpectNoArguments(options);
    Session session(options);
    session.Connect();
    // Stopping needs no settings: it connects, sends FUNC_OFF and checks the result like an
    // upload.
    CheckOutputSignal(ORVOOutputSignal(FUNC_OFF), "the stop of standalone playback");
    session.Release();
    std::printf("standalone playback stopped on %s\n", session.devicePath().c_str());
    return kExitOk;
}

}  // namespace orvoctl
