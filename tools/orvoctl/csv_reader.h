// Reads a recording written by "play --record": a header naming the columns
// time_s, main_mV and dc_mV (other columns are ignored), then one row per
// sample at a constant rate.
#pragma once

#include <string>

#include "orvo_support/strip_plot.h"

namespace orvoctl {

using Recording = orvo::support::StripSamples;

// Throws DeviceError naming the file and the line for anything it cannot read.
Recording ReadRecording(const std::string& path);

// True when the first line of the file names the recording's columns.
bool LooksLikeRecording(const std::string& path);

}  // namespace orvoctl
