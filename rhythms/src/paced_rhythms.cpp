// Paced rhythms: the pulses on the DC channel (as liborvo's own pacing puts
// them), each ending 2 ms before the wave it starts; paced ventricular
// complexes are wide.
#include <algorithm>
#include <limits>
#include <vector>

#include "rhythms/rhythms.h"

namespace orvo::rhy {

namespace {

constexpr double kRefractory = 0.3;     // s after a ventricular activation in which a pulse captures nothing
constexpr double kFusionWindow = 0.04;  // s: an intrinsic QRS this soon after a pulse fuses with the paced one

double PrAt(const StepBuilder& b, double rr)
{
    return AdaptedIntervals(b.settings, rr, b.settings.qrsDurationMs / 1000.0).pr;
}

Beat PacedVentricle(const StepBuilder& b, double t, double rr, bool withP)
{
    Beat beat = b.MakeBeat(t, ORVORHY_QRS_PACED, kPaced, rr, withP, true);
    beat.ventricularPacing = b.settings.pacingMv;
    return beat;
}

}  // namespace

void GeneratePacedAtrial(StepBuilder& b)
{
    const double rr = b.Rr();
    for (double t = b.FirstQrs(rr, PrAt(b, rr) + 0.01); t < b.end; t += rr) {
        Beat beat = b.Normal(t, rr);
        beat.code = kPaced;
        beat.atrialPacing = b.settings.pacingMv;
        b.Add(beat);
    }
}

void GeneratePacedVentricular(StepBuilder& b)
{
    const double rr = b.Rr();
    for (double t = b.FirstQrs(rr, 0.01); t < b.end; t += rr)
        b.Add(PacedVentricle(b, t, rr, false));
}

void GeneratePacedAv(StepBuilder& b)
{
    const double rr = b.Rr();
    const double delay = b.settings.avDelayMs / 1000.0;
    for (double t = b.FirstQrs(rr, delay + 0.01); t < b.end; t += rr) {
        Beat beat = PacedVentricle(b, t, rr, true);
        beat.pr = delay;
        beat.pDuration = std::min(beat.pDuration, delay);
        beat.atrialPacing = b.settings.pacingMv;
        b.Add(beat);
    }
}

// Ventricular pacing where every n-th pulse captures nothing.
void GenerateFailureToCapture(StepBuilder& b)
{
    const double rr = b.Rr();
    const int n = static_cast<int>(b.settings.failureEvery);
    int k = 0;
    for (double t = b.FirstQrs(rr, 0.01); t < b.end; t += rr, ++k) {
        if (k % n == n - 1)
            b.AddPulse(b.PulseStart(t));
        else
            b.Add(PacedVentricle(b, t, rr, false));
    }
}

// A fixed-rate pacemaker that does not sense the patient's own sinus rhythm:
// a pulse captures when the ventricles are not refractory, fuses with an
// intrinsic beat due within 40 ms, and otherwise captures nothing; intrinsic
// beats that fall into the refractory period of a paced one do not conduct.
void GenerateFailureToSense(StepBuilder& b)
{
    const double rr = b.Rr();
    const double pacingRr = 60.0 / b.settings.pacingBpm;
    const double pr = PrAt(b, rr);
    std::vector<double> intrinsic;
    for (double t = b.FirstQrs(rr, pr); t < b.end; t += rr)
        intrinsic.push_back(t);
    size_t next = 0;  // the first intrinsic beat not yet handled
    double refractoryUntil = -std::numeric_limits<double>::infinity();
    const auto handleIntrinsicBefore = [&](double limit) {
        for (; next < intrinsic.size() && intrinsic[next] < limit; ++next) {
            const double t = intrinsic[next];
            if (t < refractoryUntil) {
                b.AddP(t - pr, rr);
                continue;
            }
            b.Add(b.Normal(t, rr));
            refractoryUntil = t + kRefractory;
        }
    };
    for (double pulse = b.start + pacingRr / 2.0; pulse < b.end; pulse += pacingRr) {
        handleIntrinsicBefore(pulse);
        if (pulse < refractoryUntil) {
            b.AddPulse(b.PulseStart(pulse));
            continue;
        }
        const bool fuses = next < intrinsic.size() && intrinsic[next] < pulse + kFusionWindow;
        Beat beat = PacedVentricle(b, pulse, pacingRr, false);
        if (fuses) {
            beat = b.MakeBeat(pulse, ORVORHY_QRS_FUSION, kPacedFusion, rr, true);
            beat.ventricularPacing = b.settings.pacingMv;
            beat.pr = pulse - (intrinsic[next] - pr);
            ++next;
        }
        b.Add(beat);
        refractoryUntil = pulse + kRefractory;
    }
    handleIntrinsicBefore(b.end);
}

}  // namespace orvo::rhy
