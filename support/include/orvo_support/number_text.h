// Numbers in messages, help texts and drawings, written as a person writes
// them: 0.017, 500, -2.5 (at most ten significant digits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::support {

std::string FormatNumber(double value);

// Read the whole text as a number in the C locale, whatever locale the host
// set: an optional sign ('+' too), digits, a point, an exponent (infinities
// and NaN are read: callers refuse them where they must); no blanks, no
// hexadecimal. False for anything else, and for a magnitude out of range.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt64(std::string_view text, int64_t& value);

}  // namespace orvo::support
