// A QRS detector for the tests, after Pan and Tompkins (IEEE Trans Biomed Eng
// 1985;32:230-236): band-pass 5..15 Hz, five-point derivative, squaring,
// 150 ms moving-window integration, adaptive signal and noise thresholds
// with a learning phase, a 180 ms refractory period (200 ms in the paper,
// which would stop at 300/min), T-wave discrimination by
// slope within 360 ms, and search-back after 166 % of the mean RR.
#pragma once

#include <vector>

namespace orvo::test {

constexpr double kDetectorRate = 250.0;  // samples/s the detector works at

// The times (s) of the R waves found in samples at kDetectorRate.
std::vector<double> DetectQrs(const std::vector<double>& samples);

}  // namespace orvo::test
