/*
 * Fits a rhythm's intervals, in seconds, to the beat interval rr. When adaptation is on, PR and P
 * scale with the fourth root of rr, and a narrow QRS scales with the square root of widthRr or rr,
 * capped at 1. QT is corrected by a square or cube root and held at most at 0.9 rr; what it leaves
 * after the QRS is shared between ST and T.
 */
#include "rhythms/adaptation.h"

#include <algorithm>
#include <cmath>

namespace orvo::rhy {

namespace {

constexpr double kPrExponent = 0.25;
constexpr double kMaxQtShareOfRr = 0.9;

double CorrectedQt(const Settings& s, double rr)
{
    const double qt60 = s.qtIntervalMs / 1000.0;
    switch (static_cast<int>(s.qtCorrection)) {
    case 1:
        return qt60 * std::sqrt(rr);
    case 2:
        return qt60 * std::cbrt(rr);
    default:
        return qt60;
    }
}

}  // namespace

Intervals AdaptedIntervals(const Settings& s, double rr, double qrs, bool narrow, double widthRr)
{
    const bool adapt = s.prAdaptation != 0.0;
    const double prFactor = adapt ? std::pow(rr, kPrExponent) : 1.0;
    const double qrsFactor = adapt ? std::sqrt(std::min(widthRr > 0.0 ? widthRr : rr, 1.0)) : 1.0;
    Intervals i{};
    i.pr = s.prIntervalMs / 1000.0 * prFactor;
    i.p = std::min(s.pDurationMs / 1000.0 * prFactor, i.pr);
    i.qrs = narrow ? qrs * qrsFactor : qrs;
    const double qt = std::min(CorrectedQt(s, rr), kMaxQtShareOfRr * rr);
    const double rest = std::max(0.0, qt - i.qrs);
    const double weights = s.stSegmentMs + s.tDurationMs;
    // For example, a remainder of 0.2 s with ST 100 and T 150 gives 0.08 s and 0.12 s.
    i.st = weights > 0.0 ? rest * s.stSegmentMs / weights : 0.0;
    i.t = weights > 0.0 ? rest * s.tDurationMs / weights : 0.0;
    return i;
}

}  // namespace orvo::rhy
