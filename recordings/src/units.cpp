/*
 * Maps a unit string to millivolts per unit after trimming and lowercasing, so " MV " gives 1.
 */
#include "recordings/units.h"

#include "recordings/text.h"

namespace orvo::rec {

std::optional<double> MillivoltsPerUnit(const std::string& units)
{
    const std::string unit = Lower(TrimView(units));
    if (unit == "v")
        return 1000.0;
    if (unit == "mv")
        return 1.0;
    if (unit == "uv" || unit == "\xC2\xB5v" || unit == "\xCE\xBCv")
        return 1e-3;  // micro sign, Greek mu
    if (unit == "nv")
        return 1e-6;
    // Any other unit gives nothing.
    return std::nullopt;
}

}  // namespace orvo::rec
