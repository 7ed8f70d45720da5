// Band-limited resampling with a Kaiser-windowed sinc kernel, for any ratio
// of rates. The kernel is tabulated once; each output sample interpolates it
// at its own phase.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo::rec {

// Zero crossings of the sinc on each side of the kernel's centre.
constexpr int RESAMPLER_ZERO_CROSSINGS = 24;
// Cutoff as a fraction of the lower of the two Nyquist frequencies.
constexpr double RESAMPLER_CUTOFF = 0.9;

// Input samples the kernel reaches on each side of an output instant.
int64_t ResamplerReach(double inRate, double outRate);

// out[k] = the band-limited value of in (sample j at time j / inRate) at
// time offset + k / outRate. Beyond its ends in holds its end values.
void Resample(const double* in, size_t inCount, double inRate, double offset, double* out, size_t outCount,
              double outRate);

}  // namespace orvo::rec
