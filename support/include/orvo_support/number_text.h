// Numbers in messages, help texts and drawings, written as a person writes
// them: 0.017, 500, -2.5 (at most ten significant digits).
#pragma once

#include <string>

namespace orvo::support {

std::string FormatNumber(double value);

}  // namespace orvo::support
