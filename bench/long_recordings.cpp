// Recordings of any length, played and recorded through liborvo's sample
// rings, against the virtual simulator in this process, in real time:
//  1. A 24-hour two-signal WFDB record made here (record 100s tiled 1440
//     times: format 212, 360 samples/s, 93 MB, checksums in the header) is
//     opened and played from its 12th hour: time from opening to the first
//     sample the simulator received (goal <= 1 s).
//  2. For SECONDS (argument, default 60) with two processes spinning on the
//     two cores: underruns of the feeder (goal 0) and the CPU of the feeder
//     and the recorder together, taken as this process's CPU while the record
//     plays less its CPU while a sine plays as long (goal for the feeder:
//     <= 2 % of one core).
//  3. Meanwhile every streamed sample is recorded to EDF+ by the recorder:
//     samples dropped (goal 0).
//  4. The process's peak resident memory over all of it (goal <= 64 MB).
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "busy_processes.h"
#include "long_record.h"
#include "orvo.h"
#include "orvo_recordings.h"
#include "orvo_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMinutes = 24 * 60;
constexpr double kStartSeconds = 12 * 3600.0;
constexpr int kHogs = 2;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// This process's CPU seconds over seconds of wall time, with the hogs running.
double CpuUnderLoad(int seconds)
{
    const auto hogs = StartBusyProcesses(kHogs);
    const double before = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = CpuSeconds() - before;
    StopProcesses(hogs);
    return used;
}

// Seconds from now until the simulator has received a sample beyond count.
double SecondsToFirstSample(orvo::sim::Simulator& sim, uint64_t count, Clock::time_point from)
{
    while (sim.counters().samples <= count && Clock::now() - from < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return std::chrono::duration<double>(Clock::now() - from).count();
}

int Bench(orvo::sim::Simulator& sim, const std::string& dir, int seconds)
{
    const std::string path = MakeLongRecord(dir, "day", kMinutes);
    ORVOSetFrequency(1.0);
    ORVOSetOutputFunction(FUNC_SINE);
    const double sineCpu = CpuUnderLoad(seconds);
    ORVOSetOutputFunction(FUNC_OFF);

    ORVORecRecorder* recorder = ORVORecRecordStart((dir + "/played.edf").c_str(), nullptr);
    const uint64_t before = sim.counters().samples;
    const auto start = Clock::now();
    ORVORecord* record = ORVORecOpen(path.c_str(), nullptr);
    ORVORecPlayOptions options;
    ORVORecDefaultPlayOptions(&options);
    options.start = kStartSeconds;
    options.startOutput = 1;
    if (record == nullptr || recorder == nullptr || ORVORecPlay(record, 0, &options, nullptr) != ORVOREC_OK) {
        std::printf("long_recordings: %s\n", ORVORecLastError());
        return 1;
    }
    const double firstSample = SecondsToFirstSample(sim, before, start);
    const double playCpu = CpuUnderLoad(seconds);
    ORVORecPlayStatus played{};
    ORVORecGetPlayStatus(&played);
    ORVORecStopPlay();
    ORVORecRecordStatus recorded{};
    const int stopped = ORVORecRecordStop(recorder, nullptr, nullptr, &recorded);
    ORVORecClose(record);

    std::printf(
        "24-hour 2-signal WFDB record (212, 360/s, 93 MB) played from hour 12, %d s in real time, %d CPU hogs:\n",
        seconds, kHogs);
    std::printf("  first sample at the simulator %.3f s after opening             goal <= 1 s\n", firstSample);
    std::printf("  underruns %lld (%lld samples held)                                goal 0\n",
                static_cast<long long>(played.underruns), static_cast<long long>(played.missed));
    std::printf("  feeder and recorder CPU %.2f %% of one core (%.2f s playing - %.2f s with a sine)  goal <= 2 %%\n",
                100.0 * (playCpu - sineCpu) / seconds, playCpu, sineCpu);
    std::printf("  EDF+ recorder: %lld samples written, %lld dropped%s                 goal 0 dropped\n",
                static_cast<long long>(recorded.written), static_cast<long long>(recorded.dropped),
                stopped == ORVOREC_OK ? "" : " (writing failed)");
    std::printf("  peak resident memory %.1f MB                                      goal <= 64 MB\n",
                PeakResidentMegabytes());
    return played.underruns == 0 && recorded.dropped == 0 && stopped == ORVOREC_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    char pattern[] = "/tmp/orvo_long_recordings_XXXXXX";
    if (seconds < 1 || mkdtemp(pattern) == nullptr)
        return 2;
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/lock");
    orvo::sim::SimulatorConfig config;
    config.dir = dir;
    config.sampleLimit = size_t(1) << 16;  // the simulator's own log of samples stays small
    orvo::sim::Simulator sim(config);
    int result = 1;
    if (sim.start()) {
        ORVOSetDevicePathFormat((dir + "/ttyACM%d").c_str());
        ORVOSetLockDirectory((dir + "/lock").c_str());
        if (ORVOConnect(0, 5000) == 1)
            result = Bench(sim, dir, seconds);
        else
            std::printf("long_recordings: no connection to the virtual simulator\n");
        ORVOFree();
    }
    std::filesystem::remove_all(dir);
    return result;
}
