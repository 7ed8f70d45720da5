// The whole comparison of a test with its reference: the test period, the
// beat-by-beat matrix, the RR-interval error, the disagreeing beats, and the
// episode and heart-rate comparisons where the files allow them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "orvo_scoring.h"
#include "scoring/annotations.h"
#include "scoring/episodes.h"
#include "scoring/heart_rate.h"

namespace orvo::score {

using Matrix = std::array<std::array<int64_t, ORVOSCORE_CLASSES>, ORVOSCORE_CLASSES>;

struct Settings {
    Nanos from = 0;
    Nanos to = 0;  // 0: the end of the record
    Nanos window = 0;
    Nanos hrWindow = 0;
};

// A scored beat on which the files disagree; a side without a beat has code 0
// and class O.
struct Disagreement {
    Nanos referenceTime = 0;
    Nanos testTime = 0;
    int referenceCode = 0;
    int testCode = 0;
    int referenceClass = ORVOSCORE_CLASS_O;
    int testClass = ORVOSCORE_CLASS_O;
    Nanos Time() const { return referenceClass != ORVOSCORE_CLASS_O ? referenceTime : testTime; }
};

struct Comparison {
    std::string reference;
    std::string test;
    Nanos from = 0;
    Nanos to = 0;
    Nanos window = 0;
    bool beatsCompared = false;
    Matrix matrix{};
    int64_t rrIntervals = 0;
    double rrSumOfSquares = 0.0;              // s^2
    std::vector<Disagreement> disagreements;  // in time order
    std::optional<EpisodeComparison> af;
    std::optional<EpisodeComparison> vfvt;
    std::optional<HeartRateComparison> heartRate;
};

// A beat (or a pair, by its reference beat) is scored when it lies within
// [from, to] and outside the reference's VF episodes.
Comparison Compare(const Annotations& reference, const Annotations& test, const Settings& settings);

}  // namespace orvo::score
