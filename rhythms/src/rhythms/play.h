// Handing a strip to liborvo: rendered at a rate that divides 40000, loaded
// with ORVOLoadRawData (both channels), looping or not, and started.
#pragma once

#include <cstdint>

#include "orvo_rhythms.h"
#include "rhythms/strip.h"

namespace orvo::rhy {

int64_t SampleCount(const Strip& strip, double rate);
bool HasPulses(const Strip& strip);

struct Played {
    double rate;
    int64_t count;
    int function;  // FUNC_FILE or FUNC_FILE_WITH_DC
};

// Throws ORVORHY_E_TOO_LONG (over the budget), ORVORHY_E_DEVICE (liborvo
// refused the data or the function).
Played PlayStrip(const Strip& strip, const ORVORhyPlayOptions& options);

}  // namespace orvo::rhy
