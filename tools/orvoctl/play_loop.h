// Waiting while the library streams: until the time is up, the output ends by
// itself, a signal arrives or the device goes away.
#pragma once

#include <functional>
#include <string>

namespace orvoctl {

class Session;

enum class PlayEnd {
    TimeUp,         // the seconds asked for were streamed
    EndedByItself,  // a scan, or a recording played once
    Interrupted,    // Ctrl-C or SIGTERM
};

struct PlayWait {
    double seconds = 0.0;          // 0: no limit
    bool mayEnd = false;           // the output may stop by itself
    double expectedSeconds = 0.0;  // shown as the total when the output ends by itself
    std::string label;             // shown in the progress line
    std::function<void()> onTick;  // called on every turn (printing a scan's frequency)
};

// Throws DeviceLost when the device goes away or stops asking for samples.
PlayEnd WaitWhilePlaying(const Session& session, const PlayWait& wait);

// Throws DeviceLost when the device has asked for no sample for kStallSeconds.
void ThrowIfStalled();

// --strict: a run whose device requests came late exits with 1, and a
// recording's section with samples outside the device's range is refused.
void SetStrictStream(bool strict);
bool StrictStream();
// "played WHAT on PORT for S s", with " (interrupted)" after Ctrl-C, and the
// device requests that came late (ORVOGetStreamStatus) when there were any.
void PrintPlayed(const std::string& what, const Session& session, PlayEnd end);
// The exit code of a run that ended so: 0, 130/143 after a signal, 1 with
// --strict when PrintPlayed reported late requests.
int PlayExitCode(PlayEnd end);

// Stops the output at once (the device back to no function).
void StopStreaming();

// One streamed run: attaches the monitor, starts the output with start(),
// waits and stops the output. When the device goes away it gives the session
// up and lets DeviceLost through.
PlayEnd StreamAndWait(Session& session, const std::function<void()>& start, const PlayWait& wait);

}  // namespace orvoctl
