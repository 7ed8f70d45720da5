// What the library reports while it streams, gathered from its callbacks
// (they run on the library's pump thread with its lock held, so they only
// store values): how far the stream has come, when it last moved, and the
// frequency of a running scan.
#pragma once

#include <vector>

#include "orvo.h"

namespace orvoctl {

constexpr double kStreamSampleRate = ORVO_STREAM_SAMPLES_PER_S;  // samples/s of every stream

struct FrequencyReport {
    double second;  // whole seconds of output
    double hz;
};

// Registers the callbacks.
void AttachStreamMonitor();
void DetachStreamMonitor();

// Attaches for its lifetime.
class StreamMonitorAttachment {
public:
    StreamMonitorAttachment() { AttachStreamMonitor(); }
    ~StreamMonitorAttachment() { DetachStreamMonitor(); }
    StreamMonitorAttachment(const StreamMonitorAttachment&) = delete;
    StreamMonitorAttachment& operator=(const StreamMonitorAttachment&) = delete;
};

// Seconds of output streamed since the function started.
double StreamedSeconds();
// Wall-clock seconds since the library last reported a streamed sample (or
// since AttachStreamMonitor).
double SecondsSinceLastSample();
// SecondsSinceLastSample counts from now until the next sample.
void RestartStallClock();
// Wakes WaitForStreamTarget as soon as the stream reaches this time.
void SetStreamTarget(double seconds);
// Waits up to timeoutMs for the target; true once it is reached.
bool WaitForStreamTarget(int timeoutMs);

// The frequency reported at each new whole second of a scan, since the last call.
std::vector<FrequencyReport> TakeFrequencyReports();
// The scan reported its end.
bool ScanEnded();

}  // namespace orvoctl
