// The strip chart's data on its way to the pages: the live samples reduced to
// columns of 0.2 mm of ECG paper at 25 mm/s (the lowest and highest sample of
// each, as orvoctl plot draws them), sent in blocks of a few columns with the
// beat labels that fall in them. A page that falls behind skips blocks and
// sees the gap in the block numbers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "orvoctl/panel/live_source.h"

namespace orvoctl::panel {

// Samples in one column: 0.2 mm of paper at 25 mm/s.
int64_t SamplesPerColumn();

// The beats of what plays, in s from its start; with a period, they repeat.
struct BeatSchedule {
    std::vector<double> seconds;
    std::vector<std::string> labels;
    double periodSeconds = 0.0;  // 0: played once
};

class StripStream {
public:
    // A new output begins at column 0 with these beats.
    void Restart(BeatSchedule beats);
    // From the live source's thread: the samples in stream order.
    void Push(const LiveSamples& samples);

    // The next block after cursor (0 at first) as a server-sent event; false
    // when none came within timeout. Moves cursor on.
    bool WaitNext(int64_t& cursor, std::string& event, std::chrono::milliseconds timeout);
    // Wakes every waiting page (the panel is closing).
    void Close();
    bool closed();

private:
    void CloseColumn();
    void AddBeats(int64_t firstSample, int64_t endSample, std::string& json);
    void Publish(std::string block);

    BeatSchedule beats_;
    size_t nextBeat_ = 0;
    int64_t pass_ = 0;
    int64_t epoch_ = 0;
    int64_t sample_ = 0;  // of the output, the next one to arrive
    int64_t column_ = 0;  // the column being filled
    int64_t inColumn_ = 0;
    float low_[2] = {0, 0}, high_[2] = {0, 0};
    std::vector<int32_t> pending_[2];  // closed columns not yet sent: low, high, ...
    int64_t pendingFirstColumn_ = 0;

    std::mutex mutex_;
    std::condition_variable published_;
    std::deque<std::string> blocks_;
    int64_t lastSequence_ = 0;  // of blocks_.back()
    bool closed_ = false;
};

}  // namespace orvoctl::panel
