#include "orvo_support/number_text.h"

#include <cstdio>

namespace orvo::support {

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace orvo::support
