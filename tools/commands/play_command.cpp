// play NAME [--seconds S] [OPTIONS]: stream an output function.
#include <cstdio>
#include <memory>

#include "commands/commands.h"
#include "connection.h"
#include "csv_recorder.h"
#include "errors.h"
#include "play_loop.h"
#include "play_settings.h"
#include "signals.h"
#include "stream_monitor.h"

namespace orvoctl {

int RunPlay(const GlobalOptions& options)
{
    const PlaySettings settings = ParsePlaySettings(options.args, "play", ~0u, true);
    std::unique_ptr<StreamRecorder> recorder;
    if (settings.has("--record"))
        recorder = std::make_unique<StreamRecorder>(settings.options.text("--record"),
                                                    MainChannelAttenuation(settings));
    Session session(options);
    session.Connect();
    ApplySettings(settings);

    PlayWait wait;
    wait.seconds = PlaySeconds(settings);
    wait.mayEnd = MayEndByItself(settings);
    wait.label = "playing " + DescribeSettings(settings);
    const PlayEnd end = StreamAndWait(session, recorder.get(), [&] { StartFunction(settings); }, wait);
    session.Release();

    std::printf("played %s on %s for %.3f s%s\n", DescribeSettings(settings).c_str(), session.devicePath().c_str(),
                StreamedSeconds(), end == PlayEnd::Interrupted ? " (interrupted)" : "");
    if (recorder)
        std::printf("recorded %zu samples (%.3f s) to %s\n", recorder->rows(), recorder->rows() / kStreamSampleRate,
                    recorder->path().c_str());
    return end == PlayEnd::Interrupted ? StopCode() : kExitOk;
}

}  // namespace orvoctl
