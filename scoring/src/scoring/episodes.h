// Episodes: stretches of the record with one rhythm, from the rhythm changes
// and the ventricular flutter/fibrillation marks, and their comparison
// episode by episode and by duration.
#pragma once

#include <cstdint>
#include <vector>

#include "scoring/annotations.h"

namespace orvo::score {

struct Interval {
    Nanos start = 0;
    Nanos end = 0;  // an episode still open at the end of the file runs to kOpenEnd
};

constexpr Nanos kOpenEnd = INT64_MAX;

// The stretches between "[" and "]" (a "]" without "[" is ignored), in time
// order, not overlapping.
std::vector<Interval> VfEpisodes(const Annotations& annotations);

// Atrial fibrillation: from a rhythm change to "(AFIB" to the next change to
// another rhythm.
std::vector<Interval> AfEpisodes(const Annotations& annotations);

// Ventricular flutter, fibrillation and tachycardia: "[" .. "]" and the
// rhythms "(VFL", "(VF" and "(VT", joined where they touch.
std::vector<Interval> VfVtEpisodes(const Annotations& annotations);

// Whether [from, to] (inclusive) meets an interval of a sorted, disjoint list.
bool Meets(const std::vector<Interval>& intervals, Nanos from, Nanos to);

// The episodes cut to [from, to], empty ones dropped.
std::vector<Interval> Clip(const std::vector<Interval>& intervals, Nanos from, Nanos to);

struct EpisodeComparison {
    int64_t referenceEpisodes = 0;
    int64_t testEpisodes = 0;
    int64_t detectedReferenceEpisodes = 0;  // overlapped by a test episode
    int64_t confirmedTestEpisodes = 0;      // overlapping a reference episode
    Nanos referenceDuration = 0;
    Nanos testDuration = 0;
    Nanos overlap = 0;
};

// Both lists sorted and disjoint.
EpisodeComparison CompareEpisodes(const std::vector<Interval>& reference, const std::vector<Interval>& test);

}  // namespace orvo::score
