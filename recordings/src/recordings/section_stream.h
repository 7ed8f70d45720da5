// One pass of a played section as liborvo streams it: the source samples
// around the section read block by block (invalid ones holding the last valid
// value), resampled to the play rate with the samples around the section
// taken into the filter, and each held for the stream samples its play period
// lasts. The numbers are those of resampling the whole section at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "recordings/play.h"
#include "recordings/resampler.h"

namespace orvo::rec {

struct SectionPlan {
    double start = 0.0;    // s into the source
    double seconds = 0.0;  // length of the section
    double rate = 0.0;     // play rate, samples/s
    int64_t count = 0;     // samples at the play rate in one pass
    int64_t streamed = 0;  // stream samples in one pass
    int64_t first = 0;     // source samples read: first .. end - 1
    int64_t end = 0;
    double shift = 0.0;  // mV taken off every sample (a baseline fitted)
};

SectionPlan PlanSection(const PlaySource& source, double start, double seconds, double rate);

class SectionStream {
public:
    SectionStream(const PlaySource& source, const SectionPlan& plan);
    // Up to most stream samples (mV) of the pass; 0 at its end.
    size_t Next(double* out, size_t most);

private:
    double NextPlaySample();
    double NextInput();
    void ReadBlock();
    double FirstValid() const;

    const PlaySource& source_;
    const SectionPlan& plan_;
    bool direct_ = false;  // the source plays at its own rate from a whole sample
    std::unique_ptr<StreamResampler> resampler_;
    std::vector<double> block_;  // source samples read, not yet used
    size_t blockAt_ = 0;
    int64_t read_ = 0;   // source samples read, from plan.first on
    double held_ = 0.0;  // the last valid source sample
    double lastInput_ = 0.0;
    std::vector<double> played_;  // play-rate samples ready
    size_t playedAt_ = 0;
    int64_t playIndex_ = -1;  // the play-rate sample held now
    double playValue_ = 0.0;
    int64_t streamed_ = 0;
};

}  // namespace orvo::rec
