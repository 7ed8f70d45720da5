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

Intervals AdaptedIntervals(const Settings& s, double rr, double qrs)
{
    const double factor = s.prAdaptation != 0.0 ? std::pow(rr, kPrExponent) : 1.0;
    Intervals i{};
    i.pr = s.prIntervalMs / 1000.0 * factor;
    i.p = std::min(s.pDurationMs / 1000.0 * factor, i.pr);
    const double qt = std::min(CorrectedQt(s, rr), kMaxQtShareOfRr * rr);
    const double rest = std::max(0.0, qt - qrs);
    const double weights = s.stSegmentMs + s.tDurationMs;
    i.st = weights > 0.0 ? rest * s.stSegmentMs / weights : 0.0;
    i.t = weights > 0.0 ? rest * s.tDurationMs / weights : 0.0;
    return i;
}

}  // namespace orvo::rhy
