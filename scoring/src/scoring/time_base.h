// Times inside the library are whole nanoseconds, so that the match window's
// edge is exact: a beat 150 ms from another lies inside a 150 ms window
// whatever rounding the seconds of the files carried.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::score {

using Nanos = int64_t;

constexpr Nanos kNanosPerSecond = 1000000000;

// seconds as nanoseconds, or false when it is not finite or outside
// 0..ORVOSCORE_MAX_TIME_S.
bool ToNanos(double seconds, Nanos& nanos);
double ToSeconds(Nanos nanos);

// "12.345 s" with millisecond resolution, for messages.
std::string DescribeTime(Nanos nanos);

}  // namespace orvo::score
