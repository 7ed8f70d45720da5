// The sample buffers a strip is drawn into: sample k holds the strip at
// k / rate seconds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvo::rhy {

struct Canvas {
    double rate;
    double* main;
    double* dc;  // may be null
    int64_t count;

    double Time(int64_t k) const { return static_cast<double>(k) / rate; }
    // The first sample at or after time (clamped to 0..count).
    int64_t Index(double time) const
    {
        const double at = std::ceil(time * rate - 1e-7);
        return static_cast<int64_t>(std::clamp(at, 0.0, static_cast<double>(count)));
    }
};

}  // namespace orvo::rhy
