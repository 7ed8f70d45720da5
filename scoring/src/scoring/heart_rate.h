// The test's heart rates against the reference's rate over the same windows:
// a rate at time t covers (t - window, t], where the window is the time since
// the test's previous rate unless one is given. The reference's rate there is
// 60 / the mean of its RR intervals ending in the window.
#pragma once

#include <vector>

#include "scoring/annotations.h"
#include "scoring/episodes.h"

namespace orvo::score {

struct HeartRateComparison {
    int64_t compared = 0;
    double sumError = 0.0;
    double sumAbsoluteError = 0.0;
    double sumSquaredError = 0.0;
    double largestError = 0.0;
    Nanos largestErrorTime = 0;
};

struct HeartRatePeriod {
    Nanos from = 0;
    Nanos to = 0;
    Nanos window = 0;  // 0: since the previous rate
};

// Rates outside the period, whose window meets a VF episode, or whose window
// holds no reference RR interval are not compared; nor is the first rate
// without a given window.
HeartRateComparison CompareHeartRates(const std::vector<Nanos>& referenceBeats, const std::vector<HeartRate>& rates,
                                      const std::vector<Interval>& vf, const HeartRatePeriod& period);

}  // namespace orvo::score
