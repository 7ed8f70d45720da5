// Rhythms of sinus origin and their conduction variants: regular sinus
// rhythm at any rate, sinus arrhythmia, bundle branch blocks, and the
// supraventricular rhythms without visible P waves before the QRS.
#include <cmath>
#include <functional>

#include "rhythms/rhythms.h"

namespace orvo::rhy {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLeadWithoutP = 0.05;     // s from the step start to the first QRS without a P wave
constexpr double kRetrogradeDelay = 0.02;  // s from the QRS end to a retrograde P wave
constexpr double kRetrogradeShare = -0.6;  // its height as a share of the P wave's

using MakeBeat = std::function<Beat(double onset, double rr)>;

// Beats at the set rate from the first one on.
void Regular(StepBuilder& b, double lead, const MakeBeat& make)
{
    const double rr = b.Rr();
    for (double t = b.FirstQrs(rr, lead); t < b.end; t += rr)
        b.Add(make(t, rr));
}

double PrAt(const StepBuilder& b, double rr)
{
    return AdaptedIntervals(b.settings, rr, b.settings.qrsDurationMs / 1000.0).pr;
}

}  // namespace

void GenerateSinus(StepBuilder& b)
{
    Regular(b, PrAt(b, b.Rr()), [&](double t, double rr) { return b.Normal(t, rr); });
}

// The rate follows the breathing: bpm x (1 + variation x sin(2 pi f t)). The
// beats fall where the integral of the rate passes whole beats, so over whole
// breaths the mean rate is the set rate.
void GenerateSinusArrhythmia(StepBuilder& b)
{
    const double f = b.settings.bpm / 60.0;
    const double depth = b.settings.variation;
    const double breath = b.settings.respirationBpm / 60.0;
    const auto phase = [&](double t) {
        const double u = t - b.start;
        return f * (u - depth / (kTwoPi * breath) * (std::cos(kTwoPi * breath * u) - 1.0));
    };
    const auto rate = [&](double t) { return f * (1.0 + depth * std::sin(kTwoPi * breath * (t - b.start))); };
    const double rr = b.Rr();
    double t = b.FirstQrs(rr, PrAt(b, rr));
    double target = phase(t);
    while (t < b.end) {
        b.Add(b.Normal(t, rr));
        target += 1.0;
        double next = t + 1.0 / rate(t);
        for (int i = 0; i < 8; ++i)
            next -= (phase(next) - target) / rate(next);
        t = next;
    }
}

void GenerateSvt(StepBuilder& b)
{
    Regular(b, kLeadWithoutP,
            [&](double t, double rr) { return b.MakeBeat(t, ORVORHY_QRS_NORMAL, kNormal, rr, false); });
}

// Junctional rhythm: no P wave before the QRS; an inverted retrograde P wave
// in the ST segment.
void GenerateNodal(StepBuilder& b)
{
    Regular(b, kLeadWithoutP, [&](double t, double rr) {
        Beat beat = b.MakeBeat(t, ORVORHY_QRS_NORMAL, kNodalEscape, rr, true);
        beat.p *= kRetrogradeShare;
        beat.pr = -(beat.qrs + kRetrogradeDelay);
        return beat;
    });
}

void GenerateLbbb(StepBuilder& b)
{
    Regular(b, PrAt(b, b.Rr()),
            [&](double t, double rr) { return b.MakeBeat(t, ORVORHY_QRS_LBBB, kLbbb, rr, true, true); });
}

void GenerateRbbb(StepBuilder& b)
{
    Regular(b, PrAt(b, b.Rr()),
            [&](double t, double rr) { return b.MakeBeat(t, ORVORHY_QRS_RBBB, kRbbb, rr, true, true); });
}

}  // namespace orvo::rhy
