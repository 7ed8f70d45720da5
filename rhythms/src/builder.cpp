/*
 * Writes one step's beats, P waves, pacing pulses and marks into a strip shared with earlier
 * steps. FirstQrs continues timing from the strip's last QRS complex. MakeBeat shapes beats from
 * the settings and a morphology. Add, AddP and AddPulse keep only items inside the step's window
 * [start, end). Label writes a rhythm mark only when the label changes.
 */
#include "rhythms/builder.h"

#include <algorithm>
#include <cmath>

#include "rhythms/morphology.h"

namespace orvo::rhy {

namespace {

// This is a 2 ms gap between the pulse's end and the QRS onset.
constexpr double kPulseLead = 0.002;  // as the renderer draws it

}  // namespace

double StepBuilder::FirstQrs(double rr, double lead) const
{
    const double last = strip.LastQrs();
    // With no earlier QRS, the first one comes lead seconds into the step. Otherwise it comes one
    // RR after the last one, but never before start. Example: last 9.6, rr 0.8, start 10 gives
    // 10.4.
    return std::isfinite(last) ? std::max(last + rr, start) : start + lead;
}

Beat StepBuilder::MakeBeat(double onset, int morphology, int code, double rr, bool withP, bool ownWidth,
                           double widthRr) const
{
    const Settings& s = settings;
    // The morphology must exist in the table, because the result is dereferenced without a check.
    const Morphology& shape = *FindMorphology(morphology);
    const bool normal = morphology == ORVORHY_QRS_NORMAL;
    Beat beat;
    beat.time = onset;
    beat.code = code;
    beat.morphology = morphology;
    beat.amplitude = s.amplitudeMv;
    // A normal beat takes ST and T from the settings; other shapes scale them by the amplitude
    // using the shape's shares.
    beat.st = normal ? s.stMv : s.stMv + shape.stShare * s.amplitudeMv;
    beat.t = normal ? s.tWaveMv : shape.tShare * s.amplitudeMv;
    const double qrs = (normal || ownWidth ? s.qrsDurationMs : shape.qrsMs) / 1000.0;
    const Intervals intervals = AdaptedIntervals(s, rr, qrs, normal, widthRr);
    beat.qrs = intervals.qrs;
    beat.stDuration = intervals.st;
    beat.tDuration = intervals.t;
    beat.p = withP ? s.pWaveMv : 0.0;
    beat.pDuration = intervals.p;
    beat.pr = intervals.pr;
    beat.pacingWidth = s.pacingWidthMs / 1000.0;
    beat.overshoot = s.overshootMv;
    beat.overshootTc = s.overshootMs / 1000.0;
    return beat;
}

void StepBuilder::Add(const Beat& beat)
{
    if (beat.time >= start && beat.time < end)
        strip.AddBeat(beat);
}

void StepBuilder::AddP(double onset, double rr, double heightShare)
{
    const Intervals intervals = AdaptedIntervals(settings, rr, settings.qrsDurationMs / 1000.0);
    // A P wave that begins before start is kept as long as it ends after start.
    if (onset + intervals.p > start && onset < end)
        strip.atrialWaves.push_back(AtrialWave{onset, intervals.p, settings.pWaveMv * heightShare});
}

void StepBuilder::AddPulse(double time)
{
    if (time >= start && time < end)
        strip.pulses.push_back(Pulse{time, settings.pacingMv, settings.pacingWidthMs / 1000.0, settings.overshootMv,
                                     settings.overshootMs / 1000.0});
}

double StepBuilder::PulseStart(double onset) const
{
    // Example: with a 0.5 ms width, the pulse starts 2.5 ms before the onset.
    return onset - settings.pacingWidthMs / 1000.0 - kPulseLead;
}

void StepBuilder::Mark(double time, int code, const std::string& aux)
{
    // The namespace qualifier picks the Mark type instead of this member function. The subtype is
    // always 0.
    strip.marks.push_back(orvo::rhy::Mark{time, code, 0, aux});
}

void StepBuilder::Label(double time, const std::string& label)
{
    // Repeating a label adds no mark, so consecutive steps of one rhythm are marked only once.
    if (label == strip.label)
        return;
    strip.label = label;
    Mark(time, kCodeRhythm, label);
}

}  // namespace orvo::rhy
