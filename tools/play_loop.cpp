#include "orvoctl/play_loop.h"

#include <chrono>
#include <cstdio>

#include "orvo.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/progress.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

constexpr int kTurnMs = 20;  // a signal or a lost device is noticed within it
constexpr int kTurnsPerProgress = 10;

void ShowPlayProgress(const PlayWait& wait)
{
    char figures[64];
    const double total = wait.seconds > 0.0 ? wait.seconds : wait.expectedSeconds;
    if (total > 0.0)
        std::snprintf(figures, sizeof figures, ": %.1f s of %.1f s", StreamedSeconds(), total);
    else
        std::snprintf(figures, sizeof figures, ": %.1f s (Ctrl-C stops)", StreamedSeconds());
    ShowProgress(wait.label + figures);
}

}  // namespace

PlayEnd WaitWhilePlaying(const Session& session, const PlayWait& wait)
{
    // Starting may have taken a while (a recording is resampled first).
    RestartStallClock();
    SetStreamTarget(wait.seconds);
    for (int turn = 0;; ++turn) {
        if (StopCode() != 0)
            return PlayEnd::Interrupted;
        if (wait.onTick)
            wait.onTick();
        if (wait.seconds > 0.0 && StreamedSeconds() >= wait.seconds)
            return PlayEnd::TimeUp;
        session.CheckStillThere();
        if (!ORVOIsPlaying()) {
            if (wait.mayEnd)
                return PlayEnd::EndedByItself;
            throw DeviceLost("the output stopped: the library gave up on " + DeviceName());
        }
        ThrowIfStalled();
        if (turn % kTurnsPerProgress == 0)
            ShowPlayProgress(wait);
        WaitForStreamTarget(kTurnMs);
    }
}

void ThrowIfStalled()
{
    if (SecondsSinceLastSample() > kStallSeconds)
        throw DeviceLost(DeviceName() + " stopped asking for samples (none for " +
                         std::to_string(static_cast<int>(kStallSeconds * 1000)) + " ms)");
}

void PrintPlayed(const std::string& what, const Session& session, PlayEnd end)
{
    std::printf("played %s on %s for %.3f s%s\n", what.c_str(), session.devicePath().c_str(), StreamedSeconds(),
                end == PlayEnd::Interrupted ? " (interrupted)" : "");
}

int PlayExitCode(PlayEnd end)
{
    return end == PlayEnd::Interrupted ? StopCode() : kExitOk;
}

void StopStreaming()
{
    CheckSetter(ORVOSetOutputFunction(FUNC_OFF), "the stop");
}

}  // namespace orvoctl

namespace orvoctl {

PlayEnd StreamAndWait(Session& session, const std::function<void()>& start, const PlayWait& wait)
{
    PlayEnd end = PlayEnd::TimeUp;
    try {
        const StreamMonitorAttachment monitor;
        start();
        end = WaitWhilePlaying(session, wait);
        ClearProgressLine();
        if (wait.onTick)
            wait.onTick();
        StopStreaming();
    } catch (const DeviceLost&) {
        session.Abandon();
        ClearProgressLine();
        throw;
    }
    return end;
}

}  // namespace orvoctl
