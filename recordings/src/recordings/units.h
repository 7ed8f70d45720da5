// Physical units of a signal: which are voltages, and their scale to mV.
#pragma once

#include <optional>
#include <string>

namespace orvo::rec {

// Millivolts per unit for V, mV, uV (µV, μV) and nV in any letter case;
// nothing for units that are not a voltage.
std::optional<double> MillivoltsPerUnit(const std::string& units);

}  // namespace orvo::rec
