// play NAME [--seconds S] [OPTIONS]: stream an output function.
#include <cstdio>
#include <memory>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/csv_recorder.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

int RunPlay(const GlobalOptions& options)
{
    const PlaySettings settings = ParsePlaySettings(options.args, "play", ~0u, true);
    std::unique_ptr<StreamRecorder> recorder;
    if (settings.has("--record"))
        recorder =
            std::make_unique<StreamRecorder>(settings.options.text("--record"), MainChannelAttenuation(settings));
    Session session(options);
    session.Connect();
    ApplySettings(settings);

    const PlayEnd end = StreamAndWait(
        session, recorder.get(), [&] { StartFunction(settings); }, SettingsWait(settings, "playing"));
    session.Release();

    PrintPlayed(DescribeSettings(settings), session, end);
    if (recorder)
        std::printf("recorded %zu samples (%.3f s) to %s\n", recorder->rows(), recorder->rows() / kStreamSampleRate,
                    recorder->path().c_str());
    return PlayExitCode(end);
}

}  // namespace orvoctl
