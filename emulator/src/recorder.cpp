/*
 * Keeps bounded histories of log entries, played samples and underrun times alongside running
 * counters, and can mirror each played sample to a CSV file. LatencyHistogram sorts latencies into
 * fixed-width bins, with the last bin catching everything beyond, and derives percentiles and the
 * difference between two snapshots.
 */
#include "recorder.h"

#include <algorithm>

namespace orvo::sim {

namespace {
constexpr size_t kUnderrunTimesKept = 1000;
}  // namespace

// A zero limit becomes 1, so each history keeps at least its newest item.
Recorder::Recorder(size_t logLimit, size_t sampleLimit)
    : logLimit_(logLimit ? logLimit : 1), sampleLimit_(sampleLimit ? sampleLimit : 1) {}

Recorder::~Recorder() { closeRecordFile(); }

bool Recorder::openRecordFile(const std::string& path) {
    closeRecordFile();
    recordFile_ = std::fopen(path.c_str(), "w");
    if (!recordFile_) return false;
    std::fputs("index,main,dc\n", recordFile_);
    return true;
}

void Recorder::closeRecordFile() {
    if (!recordFile_) return;
    std::fclose(recordFile_);
    recordFile_ = nullptr;
}

void Recorder::flush() {
    if (recordFile_) std::fflush(recordFile_);
}

void Recorder::logEvent(LogEntry entry) {
    log_.push_back(std::move(entry));
    // The oldest entries are removed first, and each removal is counted.
    while (log_.size() > logLimit_) {
        log_.pop_front();
        ++counters_.droppedLogEntries;
    }
}

void Recorder::play(const PlayedSample* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (recordFile_)
            std::fprintf(recordFile_, "%llu,%d,%u\n", static_cast<unsigned long long>(counters_.samples),
                         samples[i].main, samples[i].dc);
        samples_.push_back(samples[i]);
        ++counters_.samples;
    }
    // sinceClear_ counts every sample played since the last clearSamples, including samples
    // already trimmed from samples_ by the limit.
    sinceClear_ += count;
    while (samples_.size() > sampleLimit_) samples_.pop_front();
}

void Recorder::clearSamples() {
    samples_.clear();
    sinceClear_ = 0;
}

void Recorder::noteUnderrun(double time) {
    ++counters_.underruns;
    underrunTimes_.push_back(time);
    if (underrunTimes_.size() > kUnderrunTimesKept) underrunTimes_.pop_front();
}

void LatencyHistogram::add(double ms) {
    const double bin = ms / kBinMs;
    // ms / kBinMs truncates to a bin index; every value from (kBins - 1) * kBinMs upward goes to
    // the last bin.
    counts[bin < double(kBins - 1) ? size_t(bin) : kBins - 1] += 1;
    maxMs = std::max(maxMs, ms);
}

uint64_t LatencyHistogram::total() const {
    uint64_t sum = 0;
    for (uint64_t count : counts) sum += count;
    return sum;
}

LatencyHistogram LatencyHistogram::since(const LatencyHistogram& earlier) const {
    LatencyHistogram span;
    // earlier is expected to be an earlier snapshot of this histogram, so the differences count
    // only what was added since then.
    for (size_t bin = 0; bin < kBins; ++bin) span.counts[bin] = counts[bin] - earlier.counts[bin];
    for (size_t bin = kBins; bin-- > 0;) {
        if (span.counts[bin] == 0) continue;
        // The span's maximum is the upper edge of its highest non-empty bin, except for the last
        // bin, where only this histogram's overall maximum is known.
        span.maxMs = bin == kBins - 1 ? maxMs : double(bin + 1) * kBinMs;
        break;
    }
    return span;
}

double LatencyHistogram::percentileMs(double fraction) const {
    const uint64_t all = total();
    if (all == 0) return 0.0;
    const double wanted = fraction * double(all);
    uint64_t seen = 0;
    for (size_t bin = 0; bin < kBins; ++bin) {
        seen += counts[bin];
        // Returns the upper edge of the first bin whose running count reaches fraction of the
        // total. Example: counts 5, 3, 2 with fraction 0.5 give wanted 5, reached in bin 0, so the
        // result is kBinMs. The seen > 0 test makes fraction 0 skip leading empty bins.
        if (double(seen) >= wanted && seen > 0) return bin == kBins - 1 ? maxMs : double(bin + 1) * kBinMs;
    }
    return maxMs;
}

}  // namespace orvo::sim
