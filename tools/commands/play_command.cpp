// play NAME [--seconds S] [OPTIONS]: stream an output function.
#include <cstdio>
#include <memory>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/record_options.h"
#include "orvoctl/stream_capture.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

// Parses the play options, connects, and applies the settings before streaming. StreamAndRecord
// starts the function through the lambda, optionally capturing to the --record path at
// --capture-rate.
int RunPlay(const GlobalOptions& options)
{
    const PlaySettings settings = ParsePlaySettings(options.args, "play", ~0u, true);
    const std::string record = RecordPath(settings.options);
    Session session(options);
    session.Connect();
    ApplySettings(settings);

    const PlayEnd end = StreamAndRecord(
        session, record, settings.options.numberOr("--capture-rate", 0.0), MainChannelAttenuation(settings),
        [&] { StartFunction(settings); }, SettingsWait(settings, "playing"));
    // The device is released before the summary is printed. The exit code follows how the play
    // ended.
    session.Release();

    PrintPlayed(DescribeSettings(settings), session, end);
    return PlayExitCode(end);
}

}  // namespace orvoctl
