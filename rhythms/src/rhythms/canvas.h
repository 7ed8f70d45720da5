// The sample buffers a strip is drawn into: count samples from sample first
// on, sample k of the strip holding it at k / rate seconds. Drawing code
// walks strip sample numbers and writes those that fall into the buffers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvo::rhy {

struct Canvas {
    double rate;
    double* main;
    double* dc;  // may be null
    int64_t first;
    int64_t count;

    double Time(int64_t k) const { return static_cast<double>(k) / rate; }
    // The strip sample at or after time.
    int64_t At(double time) const { return static_cast<int64_t>(std::ceil(time * rate - 1e-7)); }
    // The same, clamped to the buffers.
    int64_t Index(double time) const { return std::clamp(At(time), first, first + count); }
    int64_t End() const { return first + count; }
    bool Holds(int64_t k) const { return k >= first && k < first + count; }
    double& Main(int64_t k) const { return main[k - first]; }
    double& Dc(int64_t k) const { return dc[k - first]; }
};

}  // namespace orvo::rhy
