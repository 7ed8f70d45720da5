// How a sequence is played: consecutive rhythm steps make one strip (a
// segment) so that they follow one another without a break; a segment plays
// in parts of at most a minute (so that liborvo, the capture and the next
// part's samples stay within about 120 MB); each function step is a part of
// its own. All in whole stream samples (40000 a second), and with every
// annotation the recording will carry.
#pragma once

#include <cstdint>
#include <vector>

#include "orvo_rhythms.h"
#include "rhythms/sequence.h"
#include "rhythms/strip.h"

namespace orvo::rhy {

constexpr double kStreamRate = ORVO_STREAM_SAMPLES_PER_S;
constexpr int64_t kPartSamples = 60 * ORVO_STREAM_SAMPLES_PER_S;

struct Segment {
    Strip strip;
    int64_t firstSample;  // in the sequence
};

struct Part {
    bool function = false;
    size_t step = 0;            // a function part's step
    size_t segment = 0;         // a rhythm part's segment
    int64_t firstSample = 0;    // in the sequence
    int64_t segmentSample = 0;  // in its segment (rhythm parts)
    int64_t count = 0;
};

struct Plan {
    std::vector<Segment> segments;
    std::vector<Part> parts;
    std::vector<int64_t> stepStarts;             // samples; stepStarts[i + 1] is where step i ends
    std::vector<ORVORecAnnotation> annotations;  // onsets in seconds from the start, in time order
    int64_t samples = 0;

    // The step that holds a sequence sample.
    size_t StepAt(int64_t sample) const;
};

Plan MakePlan(const Sequence& sequence);

}  // namespace orvo::rhy
