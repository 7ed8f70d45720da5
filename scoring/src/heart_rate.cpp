#include "scoring/heart_rate.h"

#include <algorithm>
#include <cmath>

namespace orvo::score {

namespace {

// The reference's RR intervals, indexed by the beat that ends them, as running
// sums so that any window's mean takes two look-ups. An interval spanning a VF
// episode is left out.
class RrSums {
public:
    RrSums(const std::vector<Nanos>& beats, const std::vector<Interval>& vf) : beats_(beats)
    {
        count_.assign(beats.size() + 1, 0);
        total_.assign(beats.size() + 1, 0);
        for (size_t i = 1; i < beats.size(); ++i) {
            const bool counted = !Meets(vf, beats[i - 1], beats[i]);
            count_[i + 1] = count_[i] + (counted ? 1 : 0);
            total_[i + 1] = total_[i] + (counted ? beats[i] - beats[i - 1] : 0);
        }
    }

    // The mean rate of the intervals ending in (from, to]; 0 when none does.
    double RateIn(Nanos from, Nanos to) const
    {
        const size_t first = static_cast<size_t>(std::upper_bound(beats_.begin(), beats_.end(), from) - beats_.begin());
        const size_t end = static_cast<size_t>(std::upper_bound(beats_.begin(), beats_.end(), to) - beats_.begin());
        if (end <= first)
            return 0.0;
        const int64_t count = count_[end] - count_[first];
        const Nanos total = total_[end] - total_[first];
        return count > 0 && total > 0 ? 60.0 * static_cast<double>(count) / ToSeconds(total) : 0.0;
    }

private:
    const std::vector<Nanos>& beats_;
    std::vector<int64_t> count_;  // [i]: intervals ending at beats before i
    std::vector<Nanos> total_;
};

}  // namespace

HeartRateComparison CompareHeartRates(const std::vector<Nanos>& referenceBeats, const std::vector<HeartRate>& rates,
                                      const std::vector<Interval>& vf, const HeartRatePeriod& period)
{
    const RrSums sums(referenceBeats, vf);
    HeartRateComparison result;
    for (size_t k = 0; k < rates.size(); ++k) {
        const HeartRate& rate = rates[k];
        if (rate.time < period.from || rate.time > period.to || (period.window == 0 && k == 0))
            continue;
        const Nanos from = period.window > 0 ? rate.time - period.window : rates[k - 1].time;
        if (from >= rate.time || Meets(vf, from, rate.time))
            continue;
        const double reference = sums.RateIn(from, rate.time);
        if (reference <= 0.0)
            continue;
        const double error = rate.bpm - reference;
        ++result.compared;
        result.sumError += error;
        result.sumAbsoluteError += std::fabs(error);
        result.sumSquaredError += error * error;
        if (std::fabs(error) > std::fabs(result.largestError) || result.compared == 1) {
            result.largestError = error;
            result.largestErrorTime = rate.time;
        }
    }
    return result;
}

}  // namespace orvo::score
