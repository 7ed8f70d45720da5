/*
 * Tracks playback time from the library's signal output callback. Each reported sample stores its
 * stream time and the steady-clock moment it arrived in two file-level atomics, which every
 * StreamClock shares. Seconds reads the last stream time, and SinceLastSample gives the wall time
 * since that sample.
 */
#include "rhythms/stream_clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "orvo.h"

namespace orvo::rhy {

namespace {

std::atomic<double> s_seconds{0.0};
std::atomic<int64_t> s_lastSampleNs{0};

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// (-1, 0) marks the end of a recording played once: not a sample.
void OnSample(double time, double)
{
    if (time < 0.0)
        return;
    s_seconds.store(time);
    s_lastSampleNs.store(NowNs());
}

}  // namespace

StreamClock::StreamClock()
{
    // Resets before registering, so a sample that arrives right after registration is not wiped by
    // the reset.
    Restart();
    ORVORegisterSignalOutputCallback(OnSample);
}

StreamClock::~StreamClock()
{
    ORVORegisterSignalOutputCallback(nullptr);
}

void StreamClock::Restart()
{
    s_seconds.store(0.0);
    s_lastSampleNs.store(NowNs());
}

double StreamClock::Seconds() const
{
    return s_seconds.load();
}

double StreamClock::SinceLastSample() const
{
    return static_cast<double>(NowNs() - s_lastSampleNs.load()) / 1e9;
}

}  // namespace orvo::rhy
