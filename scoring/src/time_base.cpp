/*
 * Converts between seconds and whole nanoseconds. ToNanos rounds to the nearest nanosecond, so
 * 0.15 s becomes exactly 150000000 ns even though 0.15 is inexact as a double.
 */
#include "scoring/time_base.h"

#include <cmath>
#include <cstdio>

#include "orvo_scoring.h"

namespace orvo::score {

bool ToNanos(double seconds, Nanos& nanos)
{
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > ORVOSCORE_MAX_TIME_S)
        return false;
    nanos = std::llround(seconds * static_cast<double>(kNanosPerSecond));
    return true;
}

double ToSeconds(Nanos nanos)
{
    return static_cast<double>(nanos) / static_cast<double>(kNanosPerSecond);
}

std::string DescribeTime(Nanos nanos)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3f s", ToSeconds(nanos));
    return text;
}

}  // namespace orvo::score
