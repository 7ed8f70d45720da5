// Playing recordings: memory and smoothness.
//  1. A 30-minute two-signal WFDB record (record 100s tiled 30 times: format
//     212, 360 samples/s) opened and loaded into liborvo with ORVORecPlay:
//     play rate, samples handed over, time taken and the process's peak
//     resident memory. Goal: under 200 MB.
//  2. How large the steps of the 40 kHz output are: the largest change from
//     one held sample to the next for MLII of record 100s at its own 360
//     samples/s and after resampling to the play rates.
// No device is needed: ORVOLoadRawData loads without one.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvo_recordings.h"

namespace {

constexpr int kTiles = 30;  // 30 x 60 s

double PeakResidentMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kB on Linux
}

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The signal lines of 100s.hea with the checksums of 30 copies.
std::string LongHeader()
{
    const int frames = 21600 * kTiles;
    const int checksums[2] = {static_cast<int16_t>((21537 * kTiles) & 0xFFFF),
                              static_cast<int16_t>((-3962 * kTiles) & 0xFFFF)};
    char text[512];
    std::snprintf(text, sizeof text,
                  "long 2 360 %d\nlong.dat 212 200 11 1024 995 %d 0 MLII\nlong.dat 212 200 11 1024 1011 %d 0 V5\n",
                  frames, checksums[0], checksums[1]);
    return text;
}

std::string MakeLongRecord(const std::string& dir)
{
    const std::vector<char> minute = ReadFile(std::string(ORVOREC_TEST_DATA) + "/100s.dat");
    std::ofstream data(dir + "/long.dat", std::ios::binary);
    for (int i = 0; i < kTiles; ++i)
        data.write(minute.data(), static_cast<std::streamsize>(minute.size()));
    std::ofstream(dir + "/long.hea") << LongHeader();
    return dir + "/long.hea";
}

int MemoryBench(const std::string& dir)
{
    const std::string path = MakeLongRecord(dir);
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
    if (result != ORVOREC_OK) {
        std::printf("play failed: %s\n", ORVORecLastError());
        return 1;
    }
    std::printf("30-minute 2-signal record (212, 360/s): played at %.0f samples/s, %lld samples (%.1f MB in liborvo)\n",
                info.rate, static_cast<long long>(info.count), static_cast<double>(info.count) * 16.0 / 1e6);
    std::printf("  open + resample + load: %.2f s; peak resident memory %.1f MB (%.1f MB before)  goal < 200 MB\n",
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
