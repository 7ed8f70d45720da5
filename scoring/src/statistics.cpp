/*
 * Turns the comparison matrix into EC57 counts and ratios. Each statistic sums chosen cells into
 * TP, FN and FP. WithRatios then derives sensitivity TP/(TP+FN) and positive predictivity
 * TP/(TP+FP), each NaN when its denominator is zero. Only VebStatistics also counts TN and fills
 * the false positive rate; the others leave that rate NaN.
 */
#include "scoring/statistics.h"

#include <limits>

namespace orvo::score {

namespace {

// Indices into the matrix. QrsStatistics runs over every index from N to Q, so it counts whatever
// classes lie between those two values, and O outside them.
constexpr size_t N = ORVOSCORE_CLASS_N;
constexpr size_t S = ORVOSCORE_CLASS_S;
constexpr size_t V = ORVOSCORE_CLASS_V;
constexpr size_t F = ORVOSCORE_CLASS_F;
constexpr size_t Q = ORVOSCORE_CLASS_Q;
constexpr size_t O = ORVOSCORE_CLASS_O;

// Sensitivity and positive predictivity from the counts; no false positive rate.
ORVOScoreStatistics WithRatios(int64_t tp, int64_t fn, int64_t fp)
{
    ORVOScoreStatistics statistics{};
    statistics.tp = tp;
    statistics.fn = fn;
    statistics.fp = fp;
    statistics.sensitivity = Ratio(static_cast<double>(tp), static_cast<double>(tp + fn));
    statistics.positivePredictivity = Ratio(static_cast<double>(tp), static_cast<double>(tp + fp));
    statistics.falsePositiveRate = std::numeric_limits<double>::quiet_NaN();
    return statistics;
}

}  // namespace

double Ratio(double numerator, double denominator)
{
    // A zero or negative denominator gives NaN instead of a division.
    return denominator > 0.0 ? numerator / denominator : std::numeric_limits<double>::quiet_NaN();
}

ORVOScoreStatistics QrsStatistics(const Matrix& m)
{
    int64_t tp = 0;
    int64_t fn = 0;
    int64_t fp = 0;
    // A pair counts as TP whatever its two classes are, so a V the test called N (m[V][N]) is a
    // detected beat here.
    for (size_t c = N; c <= Q; ++c) {
        for (size_t t = N; t <= Q; ++t)
            tp += m[c][t];
        fn += m[c][O];
        fp += m[O][c];
    }
    return WithRatios(tp, fn, fp);
}

ORVOScoreStatistics VebStatistics(const Matrix& m)
{
    int64_t fn = 0;
    int64_t tn = 0;
    for (size_t t : {N, S, F, Q, O})
        fn += m[V][t];
    // TN takes every pair in which neither side is V, plus the lone test beats that are not V.
    for (size_t t : {N, S, F, Q}) {
        for (size_t r : {N, S, F, Q})
            tn += m[r][t];
        tn += m[O][t];
    }
    ORVOScoreStatistics statistics = WithRatios(m[V][V], fn, m[N][V] + m[S][V] + m[O][V]);
    statistics.tn = tn;
    // Example: a reference scored against itself with five beats, one of them V, gives TN 4 and FP
    // 0, so the rate is 0/(4+0) = 0.
    statistics.falsePositiveRate = Ratio(static_cast<double>(statistics.fp), static_cast<double>(tn + statistics.fp));
    return statistics;
}

ORVOScoreStatistics SvebStatistics(const Matrix& m)
{
    int64_t fn = 0;
    for (size_t t : {N, V, F, Q, O})
        fn += m[S][t];
    return WithRatios(m[S][S], fn, m[N][S] + m[V][S] + m[F][S] + m[O][S]);
}

}  // namespace orvo::score
