// Second- and third-degree atrioventricular block. (First-degree block is a
// sinus rhythm with a long PR interval.)
#include <cmath>

#include "rhythms/rhythms.h"

namespace orvo::rhy {

namespace {

constexpr double kWenckebachStep = 0.1;  // s: the first PR increment; the next ones are 1/2, 1/3, ... of it
constexpr double kEscapeLead = 0.05;
constexpr double kFirstPShare = 0.4;  // complete block: of the atrial cycle before the first P wave

// P waves at the sinus rate in cycles of n; the last P wave of each cycle is
// blocked. Mobitz I lengthens the PR interval through the cycle by
// decreasing steps (so the RR intervals shorten before the pause); Mobitz II
// keeps it.
void SecondDegree(StepBuilder& b, bool wenckebach)
{
    const double rr = b.Rr();
    const int n = static_cast<int>(b.settings.conduction);
    const double pr = AdaptedIntervals(b.settings, rr, b.settings.qrsDurationMs / 1000.0).pr;
    const double firstP = b.FirstQrs(rr, pr) - pr;
    for (int k = 0;; ++k) {
        const double p = firstP + k * rr;
        if (p >= b.end)
            break;
        const int place = k % n;
        if (place == n - 1) {
            b.AddP(p, rr);
            continue;
        }
        double extra = 0.0;
        for (int i = 1; wenckebach && i <= place; ++i)
            extra += kWenckebachStep / i;
        Beat beat = b.Normal(p + pr + extra, rr);
        beat.pr = pr + extra;
        b.Add(beat);
    }
}

}  // namespace

void GenerateMobitz1(StepBuilder& b)
{
    SecondDegree(b, true);
}
void GenerateMobitz2(StepBuilder& b)
{
    SecondDegree(b, false);
}

// Complete block: P waves at atrial_bpm, independent of an escape rhythm at
// bpm, ventricular (wide) or junctional (narrow). The defaults (75 and
// 40/min) are in no whole ratio, and the first P wave comes a share of its
// cycle after the step starts, so the P waves march through the QRS
// complexes: dissociation, not conduction.
void GenerateCompleteBlock(StepBuilder& b)
{
    const Settings& s = b.settings;
    const double rr = b.Rr();
    const bool wide = s.wideEscape != 0.0;
    for (double t = b.FirstQrs(rr, kEscapeLead); t < b.end; t += rr)
        b.Add(wide ? b.MakeBeat(t, ORVORHY_QRS_PVC_A, kVentricularEscape, rr, false, true)
                   : b.MakeBeat(t, ORVORHY_QRS_NORMAL, kNodalEscape, rr, false));
    if (s.atrialBpm <= 0.0)
        return;
    const double atrialRr = 60.0 / s.atrialBpm;
    for (double t = b.start + kFirstPShare * atrialRr; t < b.end; t += atrialRr)
        b.AddP(t, atrialRr);
}

}  // namespace orvo::rhy
