// Drawing a strip: every beat's P wave, QRS, ST segment and T wave, the
// pacing pulses on the DC channel (with their overshoot on the main channel),
// then the background activity and the artifacts.
#include <algorithm>
#include <cmath>

#include "rhythms/artifacts.h"
#include "rhythms/backgrounds.h"
#include "rhythms/canvas.h"
#include "rhythms/morphology.h"
#include "rhythms/strip.h"

namespace orvo::rhy {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPulseLead = 0.002;    // a pulse ends this long before the wave it starts
constexpr double kOvershootSpan = 6.0;  // time constants an overshoot is drawn for
constexpr double kMainLimitMv = 5.0;    // what liborvo plays
constexpr double kDcLimitMv = 1000.0;

void AddHalfSine(const Canvas& canvas, double onset, double duration, double height)
{
    if (height == 0.0 || duration <= 0.0)
        return;
    const int64_t end = canvas.Index(onset + duration);
    for (int64_t k = canvas.Index(onset); k < end; ++k)
        canvas.Main(k) += height * std::sin(kPi * (canvas.Time(k) - onset) / duration);
}

// The QRS polyline in mV at a share u of its duration.
double QrsValue(const Morphology& shape, const Beat& beat, double u)
{
    const auto& v = shape.vertices;
    for (size_t i = 0; i + 1 < v.size(); ++i)
        if (u < v[i + 1].at)
            return beat.amplitude *
                   (v[i].value + (v[i + 1].value - v[i].value) * (u - v[i].at) / (v[i + 1].at - v[i].at));
    const Vertex& last = v.back();
    const double from = beat.amplitude * last.value;
    return from + (beat.st - from) * (u - last.at) / (1.0 - last.at);
}

// The T wave at a share u of its duration: a raised cosine of the T height
// over a smooth step from the ST level to the baseline, so that it leaves the
// ST segment and meets the baseline without a slope (a T wave that ended at
// its steepest made a corner that detectors took for a QRS where an f wave
// fell into it). Its peak is the T height.
double TWave(const Beat& beat, double u)
{
    const double bump = 0.5 * (1.0 - std::cos(2.0 * kPi * u));
    const double step = 0.5 * (1.0 - std::cos(kPi * u));
    return beat.st * (1.0 - step) + (beat.t - beat.st / 2.0) * bump;
}

void AddComplex(const Canvas& canvas, const Beat& beat)
{
    const Morphology* shape = FindMorphology(beat.morphology);
    if (shape == nullptr)
        return;
    const double stStart = beat.time + beat.qrs;
    const double tStart = stStart + beat.stDuration;
    const int64_t end = canvas.Index(beat.End());
    for (int64_t k = canvas.Index(beat.time); k < end; ++k) {
        const double t = canvas.Time(k);
        double value;
        if (t < stStart) {
            value = QrsValue(*shape, beat, (t - beat.time) / beat.qrs);
        } else if (t < tStart) {
            value = beat.st;
        } else {
            value = TWave(beat, (t - tStart) / beat.tDuration);
        }
        canvas.Main(k) += value;
    }
}

void AddPulse(const Canvas& canvas, double start, double amplitude, double width, double overshoot, double tc)
{
    if (amplitude == 0.0)
        return;
    const int64_t first = canvas.At(start);
    const int64_t end = std::max(canvas.At(start + width), first + 1);  // never narrower than one sample
    if (canvas.dc != nullptr)
        for (int64_t k = std::max(first, canvas.first); k < std::min(end, canvas.End()); ++k)
            canvas.Dc(k) += amplitude;
    if (overshoot <= 0.0 || tc <= 0.0)
        return;
    const double sign = amplitude > 0.0 ? -1.0 : 1.0;
    const double after = start + width;
    const int64_t tailEnd = canvas.Index(after + kOvershootSpan * tc);
    for (int64_t k = std::max(end, canvas.first); k < tailEnd; ++k)
        canvas.Main(k) += sign * overshoot * std::exp(-(canvas.Time(k) - after) / tc);
}

void RenderBeat(const Canvas& canvas, const Beat& beat)
{
    const double pOnset = beat.time - beat.pr;
    AddHalfSine(canvas, pOnset, beat.pDuration, beat.p);
    AddComplex(canvas, beat);
    AddPulse(canvas, pOnset - beat.pacingWidth - kPulseLead, beat.atrialPacing, beat.pacingWidth, beat.overshoot,
             beat.overshootTc);
    AddPulse(canvas, beat.time - beat.pacingWidth - kPulseLead, beat.ventricularPacing, beat.pacingWidth,
             beat.overshoot, beat.overshootTc);
}

}  // namespace

void Render(const Strip& strip, double rate, int64_t first, double* main, double* dc, int64_t count)
{
    const Canvas canvas{rate, main, dc, first, count};
    std::fill(main, main + count, 0.0);
    if (dc != nullptr)
        std::fill(dc, dc + count, 0.0);
    for (const auto& beat : strip.beats)
        RenderBeat(canvas, beat);
    for (const auto& wave : strip.atrialWaves)
        AddHalfSine(canvas, wave.onset, wave.duration, wave.amplitude);
    for (const auto& pulse : strip.pulses)
        AddPulse(canvas, pulse.time, pulse.amplitude, pulse.width, pulse.overshoot, pulse.overshootTc);
    for (const auto& background : strip.backgrounds)
        RenderBackground(canvas, background);
    for (const auto& artifact : strip.artifacts)
        RenderArtifact(canvas, artifact);
    for (const auto& artifact : strip.artifacts)
        if (artifact.kind == ORVORHY_ARTIFACT_LEAD_OFF)
            SilenceLeadOff(canvas, artifact);
    for (int64_t k = 0; k < count; ++k) {
        main[k] = std::clamp(main[k], -kMainLimitMv, kMainLimitMv);
        if (dc != nullptr)
            dc[k] = std::clamp(dc[k], -kDcLimitMv, kDcLimitMv);
    }
}

}  // namespace orvo::rhy
