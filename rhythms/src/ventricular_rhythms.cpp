// Premature beats in a sinus rhythm (atrial and ventricular, single, in
// pairs, in runs, in bigeminy and trigeminy), ventricular tachycardia,
// ventricular fibrillation and asystole.
#include <algorithm>
#include <cmath>
#include <limits>

#include "rhythms/rhythms.h"

namespace orvo::rhy {

namespace {

enum class Ectopy { Pac, Pvc, Multifocal, RonT, Couplet, Run };

constexpr double kPacHeightShare = 0.6;     // an ectopic P wave is smaller
constexpr double kPacDurationShare = 0.8;   // and shorter
constexpr double kSecondFocusDelay = 0.05;  // multifocal: the second focus couples later, share of RR
constexpr double kLeadWithoutP = 0.05;
constexpr double kBlockMargin = 0.01;

// A group of PVCs after the normal beat before; returns until when the
// ventricles are refractory (the end of the last PVC's T wave, at least past
// the next sinus beat).
double AddVentricularGroup(StepBuilder& b, const Beat& before, Ectopy ectopy, int& focus, double rr)
{
    const Settings& s = b.settings;
    const int count = ectopy == Ectopy::Couplet ? 2 : ectopy == Ectopy::Run ? static_cast<int>(s.runBeats) : 1;
    const double interval = ectopy == Ectopy::Run ? 60.0 / s.runBpm : s.coupling * rr;
    double at = ectopy == Ectopy::RonT ? before.time + before.qrs + before.stDuration + before.tDuration / 2.0
                                       : before.time + s.coupling * rr;
    const std::string label = b.strip.label;
    if (ectopy == Ectopy::Run)
        b.Label(at, "(VT");
    Beat last;
    for (int i = 0; i < count; ++i) {
        const bool second = ectopy == Ectopy::Multifocal && focus++ % 2 == 1;
        last = b.MakeBeat(at + (second ? kSecondFocusDelay * rr : 0.0), second ? ORVORHY_QRS_PVC_B : ORVORHY_QRS_PVC_A,
                          ectopy == Ectopy::RonT ? kRonT : kPvc, rr, false);
        b.Add(last);
        at += interval;
    }
    // The sinus beat due after the group does not conduct either: the pause
    // is compensatory.
    const double refractory = std::max(last.time + StepBuilder::Qt(last), before.time + rr + kBlockMargin);
    if (ectopy == Ectopy::Run && refractory < b.end)
        b.Label(refractory, label);
    return refractory;
}

// Sinus beats at the set rate; after every (ectopic_every - 1) normal beats
// comes a premature group. A PAC resets the sinus node (the next beat one RR
// after it); PVCs leave it alone, so sinus beats that fall while the
// ventricles are refractory do not conduct (their P waves show) and the
// pause is compensatory.
void SinusWithEctopy(StepBuilder& b, Ectopy ectopy)
{
    const Settings& s = b.settings;
    const double rr = b.Rr();
    const double pr = AdaptedIntervals(s, rr, s.qrsDurationMs / 1000.0).pr;
    const int every = static_cast<int>(s.ectopicEvery);
    double sinus = b.FirstQrs(rr, pr);
    double refractoryUntil = -std::numeric_limits<double>::infinity();
    int normals = 0;
    int focus = 0;
    while (sinus < b.end) {
        if (sinus < refractoryUntil) {
            b.AddP(sinus - pr, rr);
            sinus += rr;
            continue;
        }
        const Beat normal = b.Normal(sinus, rr);
        b.Add(normal);
        if (++normals < every - 1) {
            sinus += rr;
            continue;
        }
        normals = 0;
        if (ectopy == Ectopy::Pac) {
            Beat pac = b.Normal(sinus + s.coupling * rr, rr);
            pac.code = kPac;
            pac.p *= kPacHeightShare;
            pac.pDuration *= kPacDurationShare;
            b.Add(pac);
            sinus = pac.time + rr;
            continue;
        }
        refractoryUntil = AddVentricularGroup(b, normal, ectopy, focus, rr);
        sinus += rr;
    }
}

}  // namespace

void GeneratePac(StepBuilder& b)
{
    SinusWithEctopy(b, Ectopy::Pac);
}
void GeneratePvc(StepBuilder& b)
{
    SinusWithEctopy(b, Ectopy::Pvc);
}
void GenerateMultifocalPvc(StepBuilder& b)
{
    SinusWithEctopy(b, Ectopy::Multifocal);
}
void GenerateRonT(StepBuilder& b)
{
    SinusWithEctopy(b, Ectopy::RonT);
}
void GenerateCouplets(StepBuilder& b)
{
    SinusWithEctopy(b, Ectopy::Couplet);
}
void GenerateRuns(StepBuilder& b)
{
    SinusWithEctopy(b, Ectopy::Run);
}

// Regular wide complexes; the sinus node goes on at atrial_bpm, its P waves
// dissociated from the QRS complexes.
void GenerateVt(StepBuilder& b)
{
    const double rr = b.Rr();
    for (double t = b.FirstQrs(rr, kLeadWithoutP); t < b.end; t += rr)
        b.Add(b.MakeBeat(t, ORVORHY_QRS_PVC_A, kPvc, rr, false, true));
    if (b.settings.atrialBpm <= 0.0)
        return;
    const double atrialRr = 60.0 / b.settings.atrialBpm;
    for (double t = b.start; t < b.end; t += atrialRr)
        b.AddP(t, atrialRr);
}

void GenerateVf(StepBuilder& b)
{
    const Settings& s = b.settings;
    b.strip.backgrounds.push_back(Background{Background::Kind::VentricularFibrillation, b.start, b.end,
                                             std::fabs(s.amplitudeMv), s.vfHz, b.random.Next()});
    b.Mark(b.start, kCodeVfOn);
    b.Mark(b.end, kCodeVfOff);
}

void GenerateAsystole(StepBuilder&)
{}

}  // namespace orvo::rhy
