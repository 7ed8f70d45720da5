// Atrial fibrillation and flutter: the atria as background activity, the
// ventricles following at the conducted rate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "rhythms/backgrounds.h"
#include "rhythms/rhythms.h"

namespace orvo::rhy {

namespace {

constexpr double kLeadWithoutP = 0.05;
constexpr double kMinRefractoryShare = 0.3;  // of the mean RR
constexpr double kMinAdaptationRr = 0.25;    // s: intervals adapt to the preceding RR within these
constexpr double kMaxAdaptationRr = 2.0;
constexpr double kFlutterMinGap = 0.2;  // s after the last beat of the step before

// The RR intervals of atrial fibrillation after the atrioventricular node
// model of Cohen, Berger and Dushane (IEEE Trans Biomed Eng 1983;30:769-781),
// in its basic form: atrial impulses arrive as a Poisson process at the
// f-wave rate, and the node conducts the first one after its refractory
// period, so RR = refractory + an exponential wait. The refractory period is
// the mean RR less the mean wait. The waits of a step are scaled so that the
// step's mean rate is the set rate exactly (a monitor's average should show
// it).
std::vector<double> FibrillationIntervals(StepBuilder& b, int count)
{
    const double meanRr = b.Rr();
    const double refractory = std::max(meanRr - 1.0 / b.settings.fWaveHz, kMinRefractoryShare * meanRr);
    std::vector<double> waits(static_cast<size_t>(count));
    double total = 0.0;
    for (auto& wait : waits)
        total += wait = b.random.Exponential();
    const double scale = total > 0.0 ? count * (meanRr - refractory) / total : 0.0;
    for (auto& wait : waits)
        wait = refractory + scale * wait;
    return waits;
}

}  // namespace

void GenerateAtrialFibrillation(StepBuilder& b)
{
    const Settings& s = b.settings;
    b.strip.backgrounds.push_back(
        Background{Background::Kind::Fibrillation, b.start, b.end, s.fWaveMv, s.fWaveHz, b.random.Next()});
    const double meanRr = b.Rr();
    const double first = b.FirstQrs(meanRr, kLeadWithoutP);
    if (first >= b.end)
        return;
    const int beats = std::max(1, static_cast<int>(std::ceil((b.end - first) / meanRr)));
    const std::vector<double> intervals = FibrillationIntervals(b, beats - 1);
    double t = first;
    double preceding = meanRr;
    for (int i = 0;; ++i) {
        const double rr = std::clamp(preceding, kMinAdaptationRr, kMaxAdaptationRr);
        b.Add(b.MakeBeat(t, ORVORHY_QRS_NORMAL, kNormal, rr, false, false, meanRr));
        if (i + 1 >= beats)
            break;
        preceding = intervals[static_cast<size_t>(i)];
        t += preceding;
    }
}

// Flutter waves at the atrial rate; every n-th one conducts, its QRS one PR
// interval after the wave starts.
void GenerateFlutter(StepBuilder& b)
{
    const Settings& s = b.settings;
    const double atrialRr = 60.0 / std::max(1.0, s.atrialBpm);
    const Background flutter{Background::Kind::Flutter, b.start, b.end, s.fWaveMv, 1.0 / atrialRr, b.random.Next()};
    b.strip.backgrounds.push_back(flutter);
    const int ratio = static_cast<int>(s.conduction);
    const double rr = ratio * atrialRr;
    const double pr = AdaptedIntervals(s, rr, s.qrsDurationMs / 1000.0).pr;
    const double earliest = b.strip.LastQrs() + kFlutterMinGap;
    for (int j = 0;; j += ratio) {
        const double t = FlutterWaveStart(flutter, j) + pr;
        if (t >= b.end)
            break;
        if (t >= earliest)
            b.Add(b.MakeBeat(t, ORVORHY_QRS_NORMAL, kNormal, rr, false));
    }
}

}  // namespace orvo::rhy
