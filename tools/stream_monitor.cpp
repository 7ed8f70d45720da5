/*
 * Collects the progress of a stream from the orvo library's callbacks into shared state that
 * callers poll or wait on. AttachStreamMonitor registers both callbacks: the graph-sample one
 * records stream time, restarts the stall clock and wakes waiters once an armed target time is
 * passed, while the frequency one keeps at most one report per whole streamed second and flags the
 * end of the scan. Callers arm a target with SetStreamTarget before WaitForStreamTarget, and drain
 * reports with TakeFrequencyReports.
 */
#include "orvoctl/stream_monitor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "orvo.h"

namespace orvoctl {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<double> g_streamedSeconds{0.0};
std::atomic<Clock::rep> g_lastSampleTicks{0};
std::atomic<bool> g_scanEnded{false};

std::atomic<double> g_target{0.0};  // 0: none
std::atomic<bool> g_targetReached{false};
std::mutex g_targetMutex;
std::condition_variable g_targetChanged;

std::mutex g_reportsMutex;
std::vector<FrequencyReport> g_reports;
double g_lastReportedSecond = -1.0;

void Touch()
{
    g_lastSampleTicks.store(Clock::now().time_since_epoch().count());
}

// Called for one sample in ten; time is the stream time of that sample, and
// -1 once a playback that does not repeat has ended.
void OnGraphSample(double time, double)
{
    if (time < 0.0)
        return;
    g_streamedSeconds.store(time);
    Touch();
    const double target = g_target.load();
    // exchange(true) lets only the first sample at or past the target notify: with target 5.0,
    // samples at 5.0 and 5.1 wake waiters once.
    if (target > 0.0 && time >= target && !g_targetReached.exchange(true))
        g_targetChanged.notify_all();
}

// Called after every batch of a scan with the frequency, and with -1 at its end.
void OnFrequency(double hz)
{
    if (hz < 0.0) {
        g_scanEnded.store(true);
        return;
    }
    // Stream time 3.7 gives second 3, so a later report at 3.9 is dropped; the initial -1 lets
    // second 0 through.
    const double second = std::floor(g_streamedSeconds.load());
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    if (second > g_lastReportedSecond) {
        g_lastReportedSecond = second;
        g_reports.push_back({second, hz});
    }
}

}  // namespace

void AttachStreamMonitor()
{
    Touch();
    ORVORegisterSignalOutputCallback(OnGraphSample);
    ORVORegisterFrequencyCallback(OnFrequency);
}

void DetachStreamMonitor()
{
    ORVORegisterSignalOutputCallback(nullptr);
    ORVORegisterFrequencyCallback(nullptr);
}

void RestartStallClock()
{
    Touch();
}

void SetStreamTarget(double seconds)
{
    // Clearing the flag before storing the new target keeps a sample arriving between the stores
    // from marking it reached and then having that cleared.
    g_targetReached.store(false);
    g_target.store(seconds);
}

bool WaitForStreamTarget(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_targetMutex);
    // The predicate covers a target reached before the wait began; false means the timeout expired
    // first.
    return g_targetChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_targetReached.load(); });
}

double StreamedSeconds()
{
    return g_streamedSeconds.load();
}

double SecondsSinceLastSample()
{
    const Clock::time_point last{Clock::duration{g_lastSampleTicks.load()}};
    return std::chrono::duration<double>(Clock::now() - last).count();
}

std::vector<FrequencyReport> TakeFrequencyReports()
{
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    std::vector<FrequencyReport> reports;
    // The stored list is left empty, but g_lastReportedSecond is kept, so later reports must still
    // fall in a later second.
    reports.swap(g_reports);
    return reports;
}

bool ScanEnded()
{
    return g_scanEnded.load();
}

}  // namespace orvoctl
