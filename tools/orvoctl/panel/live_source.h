// Where the strip chart's samples come from: every sample the library
// streams, in order, delivered on a thread of the panel (never on the pump's).
// One interface, so that the rest of the panel does not depend on how the
// samples are taken from the library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace orvoctl::panel {

// A run of consecutive streamed samples, in mV.
struct LiveSamples {
    const float* mainMv;
    const float* dcMv;
    size_t count;
};

class LiveSource {
public:
    using Sink = std::function<void(const LiveSamples&)>;

    virtual ~LiveSource() = default;

    // Starts delivering, from the next streamed sample on, to sink (on the
    // source's own thread). attenuation: the divisor the library applies to the
    // main channel while respiration is on (1 without).
    virtual void Start(double attenuation, Sink sink) = 0;
    // Stops delivering; once it returns the sink is not called again.
    virtual void Stop() = 0;
    // Samples the source delivered since Start, and samples it knows it could
    // not deliver (they never reached it).
    virtual int64_t Delivered() const = 0;
    virtual int64_t Missed() const = 0;
};

// The library's capture ring (ORVOCaptureToRing), read by the source's thread.
std::unique_ptr<LiveSource> MakeRingCaptureSource();

}  // namespace orvoctl::panel
