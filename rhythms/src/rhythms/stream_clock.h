// How far liborvo has streamed, from its signal-output callback (one call
// per ten samples, on the pump thread with its lock held: it only stores).
// The callback has no user data, so one clock exists at a time; it holds the
// callback for its lifetime and clears it at the end.
#pragma once

namespace orvo::rhy {

class StreamClock {
public:
    StreamClock();
    ~StreamClock();
    StreamClock(const StreamClock&) = delete;
    StreamClock& operator=(const StreamClock&) = delete;

    // Before an output starts: nothing streamed yet, the last sample "now".
    void Restart();
    // Stream time of the last sample reported, s.
    double Seconds() const;
    // Wall-clock seconds since a sample was last reported (or since Restart).
    double SinceLastSample() const;
};

}  // namespace orvo::rhy
