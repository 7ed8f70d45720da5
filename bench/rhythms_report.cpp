// Rhythms and sequence reports: how fast strips render, and what a sequence
// run with a report costs.
//  1. Rendering 60 s at 40000 samples/s (the play rate of a sequence) of
//     sinus rhythm, atrial fibrillation under muscle noise, and coarse VF.
//  2. The heart-rate accuracy sequence (180 s) run against a fast virtual
//     simulator with a report: wall time, the process's peak resident memory
//     (goal: under 300 MB), the report's size.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "orvo.h"
#include "orvo_rhythms.h"
#include "orvo_sim.h"

namespace {

double PeakResidentMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kB on Linux
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RenderFigures()
{
    const double seconds = 60.0, rate = 40000.0;
    for (const char* rhythm : {"sinus", "afib_coarse", "vf_coarse"}) {
        ORVORhyStrip* strip = ORVORhyStripCreate();
        ORVORhyAppendRhythm(strip, ORVORhyFindRhythm(rhythm), nullptr, seconds);
        if (std::string(rhythm) == "afib_coarse") {
            const ORVORhyArtifact muscle{ORVORHY_ARTIFACT_MUSCLE, 0.0, seconds, 0.05, 0.0};
            ORVORhyAddArtifact(strip, &muscle);
        }
        const int64_t count = ORVORhySampleCount(strip, rate);
        std::vector<double> main(static_cast<size_t>(count)), dc(static_cast<size_t>(count));
        const auto start = std::chrono::steady_clock::now();
        ORVORhyRender(strip, rate, main.data(), dc.data(), count);
        const double taken = Seconds(start);
        std::printf("render %-12s 60 s at 40000/s: %7.1f ms (%.0f x real time)\n", rhythm, taken * 1000.0,
                    seconds / taken);
        ORVORhyStripFree(strip);
    }
}

uintmax_t DirectoryBytes(const std::string& dir)
{
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        bytes += entry.file_size();
    return bytes;
}

int RunFigures()
{
    const std::string dir = std::filesystem::temp_directory_path() / ("rhythms-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir + "/lock");
    orvo::sim::SimulatorConfig config;
    config.dir = dir;
    config.fast = true;
    config.sampleLimit = 1 << 16;  // the simulator keeps little: the report is what is measured
    orvo::sim::Simulator sim(config);
    if (!sim.start())
        return 1;
    ORVOSetDevicePathFormat((dir + "/ttyACM%d").c_str());
    ORVOSetLockDirectory((dir + "/lock").c_str());
    if (!ORVOConnect(0, 5000))
        return 1;
    ORVORhySequence* sequence = ORVORhySequenceLoad(ORVORHY_SEQUENCES "/heart-rate-accuracy.json");
    if (sequence == nullptr)
        return 1;
    ORVORhyRunOptions options{};
    const std::string report = dir + "/report";
    options.reportDirectory = report.c_str();
    ORVORhyRunResult result{};
    const auto start = std::chrono::steady_clock::now();
    const int code = ORVORhyRunSequence(sequence, &options, &result);
    const double taken = Seconds(start);
    std::printf("run heart-rate-accuracy (180 s) with report, fast simulator: %s, %.1f s wall, %lld beats\n",
                code == ORVORHY_OK ? "complete" : ORVORhyLastError(), taken, static_cast<long long>(result.beats));
    std::printf("peak resident memory %.0f MB (goal: under 300 MB); report %.0f MB\n", PeakResidentMegabytes(),
                DirectoryBytes(report) / 1e6);
    ORVORhySequenceFree(sequence);
    ORVOFree();
    sim.stop();
    std::filesystem::remove_all(dir);
    return code == ORVORHY_OK ? 0 : 1;
}

}  // namespace

int main()
{
    RenderFigures();
    return RunFigures();
}
