// Finds the pacemaker pulses in a recording's DC channel: short, flat
// excursions from the channel's usual level.
#pragma once

#include <cstddef>
#include <vector>

namespace orvo::support {

// Indices of the first sample of every pulse.
std::vector<size_t> FindPacingPulses(const std::vector<double>& dcMillivolts, double sampleRate);

}  // namespace orvo::support
