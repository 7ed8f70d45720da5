/*
 * Turns a sequence into a plan of sample ranges and annotations. Step start times are rounded to
 * samples at kStreamRate. Each function step becomes one part that liborvo plays itself. Each run
 * of consecutive rhythm steps is drawn as a single strip (a segment), cut into parts of at most
 * kPartSamples. Annotations from sequence marks, strips and function beats are gathered, stably
 * sorted by onset, and clamped to the last sample.
 */
#include "rhythms/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rhythms/artifacts.h"
#include "rhythms/random.h"
#include "rhythms/rhythms.h"

namespace orvo::rhy {

namespace {

constexpr int kCodeNote = 22;
constexpr int kCodeNormal = 1;
constexpr int kCodeRhythm = 28;

int64_t SampleAt(double seconds)
{
    return std::llround(seconds * kStreamRate);
}

ORVORecAnnotation Annotation(double onset, int code, const std::string& text)
{
    ORVORecAnnotation annotation{};
    annotation.onset = onset;
    annotation.code = code;
    annotation.isBeat = ORVORecIsBeatCode(code);
    // snprintf cuts a text longer than the fixed field and always terminates it.
    std::snprintf(annotation.text, sizeof annotation.text, "%s", text.c_str());
    return annotation;
}

// Steps first..last (rhythm steps) as one strip starting at the first's start.
Segment MakeSegment(const Sequence& sequence, size_t first, size_t last, int64_t firstSample)
{
    Segment segment{Strip{}, firstSample};
    const double start = sequence.steps[first].start;
    for (size_t i = first; i <= last; ++i) {
        const Step& step = sequence.steps[i];
        AppendRhythm(segment.strip, step.rhythm, step.settings, step.seconds);
        for (const ArtifactPlan& a : step.artifacts) {
            const double frequency = a.frequency != 0.0 ? a.frequency : DefaultArtifactFrequency(a.kind);
            // An artifact's start is relative to its step and is moved into strip time: a step
            // starting 12 s into a strip that starts at 10 s puts an artifact at 1 s at 3 s. The
            // seed mixes the step seed with a running counter, so artifacts of the same step
            // differ.
            segment.strip.artifacts.push_back(Artifact{a.kind, step.start - start + a.start, a.seconds, a.amplitude,
                                                       frequency, PartSeed(step.settings.seed, segment.strip.parts++)});
        }
    }
    return segment;
}

void AddPart(Plan& plan, Part part)
{
    plan.parts.push_back(part);
}

void PlanSegment(Plan& plan, const Sequence& sequence, size_t first, size_t last)
{
    const int64_t from = plan.stepStarts[first];
    // stepStarts holds one entry more than there are steps (the total length), so last + 1 is
    // always a valid index.
    const int64_t to = plan.stepStarts[last + 1];
    plan.segments.push_back(MakeSegment(sequence, first, last, from));
    const size_t segment = plan.segments.size() - 1;
    for (const ORVORecAnnotation& a : Annotations(plan.segments.back().strip)) {
        ORVORecAnnotation shifted = a;
        // Strip annotations count from the strip's start; adding the first step's start turns them
        // into sequence times.
        shifted.onset += sequence.steps[first].start;
        plan.annotations.push_back(shifted);
    }
    for (int64_t at = from; at < to; at += kPartSamples) {
        Part part;
        part.segment = segment;
        part.firstSample = at;
        part.segmentSample = at - from;
        // Every part holds kPartSamples except the segment's last, which gets the remainder.
        part.count = std::min(kPartSamples, to - at);
        AddPart(plan, part);
    }
}

void PlanFunction(Plan& plan, const Sequence& sequence, size_t index)
{
    const Step& step = sequence.steps[index];
    Part part;
    part.function = true;
    part.step = index;
    part.firstSample = plan.stepStarts[index];
    part.count = plan.stepStarts[index + 1] - part.firstSample;
    AddPart(plan, part);
    plan.annotations.push_back(Annotation(step.start, kCodeNote, "function " + step.name));
    const std::vector<double> beats = FunctionBeatTimes(*step.function, step.values, step.seconds);
    if (!beats.empty())
        plan.annotations.push_back(Annotation(step.start, kCodeRhythm, "(N"));
    for (double t : beats)
        plan.annotations.push_back(Annotation(step.start + t, kCodeNormal, ""));
}

}  // namespace

size_t Plan::StepAt(int64_t sample) const
{
    // upper_bound finds the first start after the sample, and the step before it contains the
    // sample. With stepStarts {0, 500, 1000, 1500}, sample 700 gives step 1. Sample 1500 would
    // give 3 and is clamped to the last step, 2; a sample before 0 gives step 0.
    const auto after = std::upper_bound(stepStarts.begin(), stepStarts.end(), sample);
    const auto index = static_cast<size_t>(std::max<std::ptrdiff_t>(0, after - stepStarts.begin() - 1));
    return std::min(index, stepStarts.size() - 2);
}

Plan MakePlan(const Sequence& sequence)
{
    Plan plan;
    for (const Step& step : sequence.steps)
        plan.stepStarts.push_back(SampleAt(step.start));
    plan.samples = SampleAt(sequence.seconds);
    plan.stepStarts.push_back(plan.samples);
    // Marks first: at the same moment they read before what the step brings.
    for (const SequenceMark& mark : sequence.marks)
        plan.annotations.push_back(Annotation(mark.time, kCodeNote, mark.text));
    // A function step is planned alone. A rhythm step extends over all the rhythm steps that
    // follow it, so they form one continuous strip.
    for (size_t i = 0; i < sequence.steps.size();) {
        if (sequence.steps[i].isFunction) {
            PlanFunction(plan, sequence, i++);
            continue;
        }
        size_t last = i;
        while (last + 1 < sequence.steps.size() && !sequence.steps[last + 1].isFunction)
            ++last;
        PlanSegment(plan, sequence, i, last);
        i = last + 1;
    }
    // A stable sort keeps equal onsets in insertion order, which is what keeps marks ahead of step
    // annotations at the same moment.
    std::stable_sort(plan.annotations.begin(), plan.annotations.end(),
                     [](const ORVORecAnnotation& a, const ORVORecAnnotation& b) { return a.onset < b.onset; });
    // The recording's files hold nothing at or after its end: what the
    // sequence marks there (the end of a ventricular fibrillation that ends
    // it, a mark after the last step) goes to its last sample.
    const double last = static_cast<double>(plan.samples - 1) / kStreamRate;
    for (ORVORecAnnotation& a : plan.annotations)
        a.onset = std::min(a.onset, last);
    return plan;
}

}  // namespace orvo::rhy
