#include "orvoctl/play_loop.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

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

bool g_strict = false;         // --strict: late requests fail the run
long long g_lateRequests = 0;  // of the run PrintPlayed reported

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

// Switches the output off as soon as the stream reaches its target time, from
// a thread of its own: the host call that starts the output returns only some
// batches later (ORVOSetOutputFunction sleeps 100 ms), and the stop must land
// at the request that follows the batch reaching the time.
class StopAtTarget {
public:
    explicit StopAtTarget(double seconds)
    {
        SetStreamTarget(seconds);
        if (seconds > 0.0)
            thread_ = std::thread([this] { Run(); });
    }
    ~StopAtTarget()
    {
        quit_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    StopAtTarget(const StopAtTarget&) = delete;
    StopAtTarget& operator=(const StopAtTarget&) = delete;

private:
    void Run()
    {
        while (!quit_.load())
            if (WaitForStreamTarget(kTurnMs)) {
                ORVOSetOutputFunction(FUNC_OFF);
                return;
            }
    }

    std::atomic<bool> quit_{false};
    std::thread thread_;
};

}  // namespace

PlayEnd WaitWhilePlaying(const Session& session, const PlayWait& wait)
{
    // Starting may have taken a while (a recording is resampled first).
    RestartStallClock();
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

void SetStrictStream(bool strict)
{
    g_strict = strict;
}

bool StrictStream()
{
    return g_strict;
}

void PrintPlayed(const std::string& what, const Session& session, PlayEnd end)
{
    std::printf("played %s on %s for %.3f s%s\n", what.c_str(), session.devicePath().c_str(), StreamedSeconds(),
                end == PlayEnd::Interrupted ? " (interrupted)" : "");
    ORVOStreamStatus status{};
    ORVOGetStreamStatus(&status);
    g_lateRequests = status.lateRequests;
    if (status.lateRequests > 0)
        std::printf("%lld of %lld device requests came more than a batch time late (longest gap %.1f ms): the "
                    "device may have run out of samples there%s\n",
                    static_cast<long long>(status.lateRequests), static_cast<long long>(status.requests),
                    status.longestGapMs, g_strict ? "" : " (--strict makes that exit 1)");
}

int PlayExitCode(PlayEnd end)
{
    if (end == PlayEnd::Interrupted)
        return StopCode();
    return g_strict && g_lateRequests > 0 ? kExitFailure : kExitOk;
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
        const StopAtTarget stopAtTarget(wait.seconds);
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
