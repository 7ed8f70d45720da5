// Playing recordings: memory and smoothness.
//  1. A 30-minute two-signal WFDB record (record 100s tiled 30 times: format
//     212, 360 samples/s) opened and started with ORVORecPlay (the feeder
//     fills liborvo's ring): time taken and the process's peak resident
//     memory. Goal: under 64 MB (it held the whole section before: 108 MB).
//  2. How large the steps of the 40 kHz output are: the largest change from
//     one held sample to the next for MLII of record 100s at its own 360
//     samples/s and after resampling to the play rates.
// No device is needed: liborvo takes a ring without one.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "long_record.h"
#include "orvo_recordings.h"

namespace {

constexpr int kMinutes = 30;

int MemoryBench(const std::string& dir)
{
    const std::string path = MakeLongRecord(dir, "long", kMinutes);
    const double before = PeakResidentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    ORVORecord* record = ORVORecOpen(path.c_str(), nullptr);
    if (record == nullptr) {
        std::printf("open failed: %s\n", ORVORecLastError());
        return 1;
    }
    ORVORecPlayInfo info{};
    const int result = ORVORecPlay(record, 0, nullptr, &info);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ORVORecClose(record);
    ORVORecStopPlay();
    if (result != ORVOREC_OK) {
        std::printf("play failed: %s\n", ORVORecLastError());
        return 1;
    }
    std::printf("30-minute 2-signal record (212, 360/s): streamed at %.0f samples/s, %lld samples a pass\n", info.rate,
                static_cast<long long>(info.count));
    std::printf(
        "  open + first block in the ring: %.2f s; peak resident memory %.1f MB (%.1f MB before)  goal < 64 MB\n",
        seconds, PeakResidentMegabytes(), before);
    return 0;
}

double LargestStep(const std::vector<double>& samples)
{
    double largest = 0.0;
    for (size_t i = 1; i < samples.size(); ++i)
        largest = std::fmax(largest, std::fabs(samples[i] - samples[i - 1]));
    return largest;
}

int StepBench()
{
    ORVORecord* record = ORVORecOpen((std::string(ORVOREC_TEST_DATA) + "/100s.hea").c_str(), nullptr);
    if (record == nullptr)
        return 1;
    std::vector<double> source(21600);
    ORVORecReadMillivolts(record, 0, 0, static_cast<int64_t>(source.size()), source.data(), 0);
    ORVORecClose(record);
    double low = source[0], high = source[0];
    for (const double value : source) {
        low = std::fmin(low, value);
        high = std::fmax(high, value);
    }
    std::printf("largest step between held samples, MLII of record 100s (range %.2f mV):\n", high - low);
    std::printf("  %6d samples/s (as recorded): %.3f mV, held %.2f ms\n", 360, LargestStep(source), 1000.0 / 360);
    for (const double rate : {1000.0, 2500.0, 4000.0, 10000.0, 40000.0}) {
        std::vector<double> played(static_cast<size_t>(ORVORecResampledLength(21600, 360.0, rate)));
        ORVORecResample(source.data(), 21600, 360.0, played.data(), static_cast<int64_t>(played.size()), rate);
        std::printf("  %6.0f samples/s: %.3f mV, held %.3f ms\n", rate, LargestStep(played), 1000.0 / rate);
    }
    return 0;
}

}  // namespace

int main()
{
    char pattern[] = "/tmp/orvo_recordings_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string dir = pattern;
    // The memory figure first, while nothing else has grown the process.
    const int result = MemoryBench(dir) | StepBench();
    std::remove((dir + "/long.dat").c_str());
    std::remove((dir + "/long.hea").c_str());
    rmdir(dir.c_str());
    return result;
}
