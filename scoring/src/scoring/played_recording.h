// The recording that shows what was played (a report's recording.hea, the
// record of a WFDB annotation file, an EDF+ file), read a few seconds at a
// time through liborvo_recordings for the strips around disagreements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvo_recordings.h"
#include "orvo_support/strip_plot.h"
#include "scoring/time_base.h"

namespace orvo::score {

// The fastest recording drawn, samples/s: a strip of 7 s reads at most
// 1.75 million samples of a channel.
constexpr double kMaxStripRate = 250000.0;

class PlayedRecording {
public:
    // Opens the recording and chooses its signals: "ECG" (else the first
    // voltage signal) as the main channel, and "DC" at the same rate when the
    // recording has it (a report's recording does). Throws ScoringError
    // (ORVOSCORE_E_OPEN, _FORMAT or _DATA) with the reason when it cannot be
    // read, has no voltage signal, or is sampled faster than kMaxStripRate.
    explicit PlayedRecording(const std::string& path);

    // The samples from `from` to `to` (seconds of the record as annotations
    // count them), cut to the contiguous piece of the record that holds `at`;
    // none when no piece holds it. Samples the file marks invalid hold the
    // last valid value. Throws ScoringError when the samples cannot be read.
    support::StripSamples Window(Nanos from, Nanos to, Nanos at);

private:
    struct Closer {
        void operator()(ORVORecord* record) const { ORVORecClose(record); }
    };

    std::vector<double> Read(int signal, int64_t first, int64_t count);

    std::string path_;
    std::unique_ptr<ORVORecord, Closer> record_;
    int main_ = -1;
    int dc_ = -1;  // -1: none
    double rate_ = 0.0;
    int64_t length_ = 0;                    // samples of the main channel
    std::vector<ORVORecSegment> segments_;  // seconds
};

}  // namespace orvo::score
