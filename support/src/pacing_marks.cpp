/*
 * Finds pacing pulses by taking the DC channel's median as its usual level and the largest
 * deviation from it. A channel whose largest deviation is under 0.5 mV has no pulses. Otherwise,
 * each run of samples more than half that deviation away is a candidate. A run is kept only if it
 * is short, nearly flat and has both edges inside the recording.
 */
#include "orvo_support/pacing_marks.h"

#include <algorithm>
#include <cmath>

namespace orvo::support {

namespace {

constexpr double kMinPulseMv = 0.5;         // smaller excursions are not taken for pulses
constexpr double kThresholdShare = 0.5;     // of the largest excursion
constexpr double kFlatnessShare = 0.2;      // a pulse varies less than this share of its size
constexpr double kMaxPulseSeconds = 0.005;  // pacing pulses last 0.1..3 ms

double Median(std::vector<double> values)
{
    // For an even count this takes the upper of the two middle values, with no averaging: for 4
    // values, index 2.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

std::vector<size_t> FindPacingPulses(const std::vector<double>& dc, double sampleRate)
{
    std::vector<size_t> pulses;
    if (dc.empty())
        return pulses;
    const double baseline = Median(dc);
    double largest = 0.0;
    for (double value : dc)
        largest = std::max(largest, std::fabs(value - baseline));
    if (largest < kMinPulseMv)
        return pulses;
    const double threshold = kThresholdShare * largest;
    // At 1000 samples/s this allows 5 samples; below 200 samples/s the product truncates to 0, so
    // the floor of 1 applies.
    const size_t maxLength = std::max<size_t>(1, static_cast<size_t>(kMaxPulseSeconds * sampleRate));
    for (size_t i = 0; i < dc.size();) {
        if (std::fabs(dc[i] - baseline) <= threshold) {
            ++i;
            continue;
        }
        const size_t start = i;
        double low = dc[i], high = dc[i];
        while (i < dc.size() && std::fabs(dc[i] - baseline) > threshold) {
            low = std::min(low, dc[i]);
            high = std::max(high, dc[i]);
            ++i;
        }
        // A run touching the first or last sample may be cut off, so its true length and flatness
        // are unknown.
        const bool inside = start > 0 && i < dc.size();  // both edges seen
        if (inside && i - start <= maxLength && high - low <= kFlatnessShare * largest)
            pulses.push_back(start);
    }
    return pulses;
}

}  // namespace orvo::support
