/*
 * Turns a Strip's marks, beats, pacing pulses and artifacts into one list of recording annotations
 * ordered by onset. Each beat is placed at its fiducial point, a morphology-given share of the QRS
 * after its onset. Beats and pulses outside the strip or under a lead-off artifact are dropped,
 * and artifact edges become signal-quality changes. Strip keeps its beats sorted by QRS onset, so
 * LastQrs reads the back.
 */
#include "rhythms/strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "rhythms/artifacts.h"
#include "rhythms/morphology.h"

namespace orvo::rhy {

namespace {

constexpr int kCodePace = 26;           // ^: a pacing pulse that captured nothing
constexpr int kCodeNoise = 14;          // ~: signal quality changes
constexpr int kSubtypeNoisy = 1;        // signal 0 (the ECG) noisy
constexpr int kSubtypeUnreadable = -1;  // every signal unreadable

ORVORecAnnotation MakeAnnotation(double onset, int code, int subtype, const std::string& aux)
{
    ORVORecAnnotation annotation{};
    annotation.onset = onset;
    annotation.code = code;
    annotation.isBeat = ORVORecIsBeatCode(code);
    annotation.subtype = subtype;
    // snprintf cuts aux to fit the fixed text buffer and always ends it with a terminator.
    std::snprintf(annotation.text, sizeof annotation.text, "%s", aux.c_str());
    return annotation;
}

bool Within(const Artifact& artifact, double time)
{
    // The interval is half-open, so at start + seconds the artifact has already ended. An edge
    // where one artifact ends therefore reads the quality after it.
    return time >= artifact.start && time < artifact.start + artifact.seconds;
}

bool UnderLeadOff(const Strip& strip, double time)
{
    for (const auto& artifact : strip.artifacts)
        if (artifact.kind == ORVORHY_ARTIFACT_LEAD_OFF && Within(artifact, time))
            return true;
    return false;
}

// The quality in force at a time: 0 clean, 1 noisy, 2 lead off; and the name
// of an artifact that makes it so.
std::pair<int, const char*> QualityAt(const Strip& strip, double time)
{
    std::pair<int, const char*> quality{0, ""};
    for (const auto& artifact : strip.artifacts) {
        if (!Within(artifact, time))
            continue;
        // Lead-off outranks every other kind. Because the test is strictly greater, the first
        // artifact found at a level names it.
        const int level = artifact.kind == ORVORHY_ARTIFACT_LEAD_OFF ? 2 : 1;
        if (level > quality.first)
            quality = {level, ArtifactName(artifact.kind)};
    }
    return quality;
}

void AddQualityChanges(const Strip& strip, std::vector<ORVORecAnnotation>& out)
{
    std::vector<double> edges;
    for (const auto& artifact : strip.artifacts) {
        edges.push_back(artifact.start);
        edges.push_back(artifact.start + artifact.seconds);
    }
    std::sort(edges.begin(), edges.end());
    int level = 0;
    for (double edge : edges) {
        // The edges are sorted, so the first one at or past the strip's end ends the scan. An
        // artifact that lasts to the end gets no closing change.
        if (edge >= strip.duration)
            break;
        const auto quality = QualityAt(strip, edge);
        // Only changes of level are annotated, so duplicate edges add nothing. Muscle 2..12 with
        // lead-off 5..8 gives 2 (noisy), 5 (unreadable), 8 (noisy) and 12 (clean).
        if (quality.first == level)
            continue;
        level = quality.first;
        const int subtype = level == 2 ? kSubtypeUnreadable : level == 1 ? kSubtypeNoisy : 0;
        out.push_back(MakeAnnotation(edge, kCodeNoise, subtype, quality.second));
    }
}

}  // namespace

double Beat::Fiducial() const
{
    const Morphology* shape = FindMorphology(morphology);
    // With an unknown morphology the fiducial is the QRS onset.
    return time + qrs * (shape != nullptr ? shape->FiducialShare() : 0.0);
}

double Strip::LastQrs() const
{
    // Returns minus infinity on an empty strip, so every time counts as after the last QRS.
    return beats.empty() ? -std::numeric_limits<double>::infinity() : beats.back().time;
}

void Strip::AddBeat(const Beat& beat)
{
    // upper_bound puts a new beat after beats with the same onset, the order SortBeats' stable
    // sort keeps.
    const auto at = std::upper_bound(beats.begin(), beats.end(), beat.time,
                                     [](double time, const Beat& b) { return time < b.time; });
    beats.insert(at, beat);
}

void Strip::SortBeats()
{
    std::stable_sort(beats.begin(), beats.end(), [](const Beat& a, const Beat& b) { return a.time < b.time; });
}

std::vector<ORVORecAnnotation> Annotations(const Strip& strip)
{
    std::vector<ORVORecAnnotation> out;
    // A mark at the strip's end (the end of a ventricular fibrillation that
    // ends the strip) is kept: it closes what it closes.
    for (const auto& mark : strip.marks)
        if (mark.time <= strip.duration)
            out.push_back(MakeAnnotation(mark.time, mark.code, mark.subtype, mark.aux));
    AddQualityChanges(strip, out);
    for (const auto& beat : strip.beats) {
        const double fiducial = beat.Fiducial();
        if (fiducial >= 0.0 && fiducial < strip.duration && !UnderLeadOff(strip, fiducial))
            out.push_back(MakeAnnotation(fiducial, beat.code, 0, ""));
    }
    for (const auto& pulse : strip.pulses)
        if (pulse.time >= 0.0 && pulse.time < strip.duration && !UnderLeadOff(strip, pulse.time))
            out.push_back(MakeAnnotation(pulse.time, kCodePace, 0, ""));
    // At equal onsets the stable sort keeps the order of appending: marks, then quality changes,
    // beats and pulses.
    std::stable_sort(out.begin(), out.end(),
                     [](const ORVORecAnnotation& a, const ORVORecAnnotation& b) { return a.onset < b.onset; });
    return out;
}

}  // namespace orvo::rhy
