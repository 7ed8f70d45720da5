// End-to-end figures of the stream against the virtual simulator in real
// time: request-to-batch latency, late batches and underruns while function 8
// plays with pacing and overshoot, respiration, mains noise and drift; quiet,
// with two CPU-bound processes competing, and with four host threads calling
// setters in tight loops (their call latency too); then the library's own CPU
// time while it streams, with the simulator in a process of its own.
//
//   stream_latency [SECONDS] [--no-deep-idle]     (default 60 s per scenario)
//
// --no-deep-idle keeps the CPUs out of deep idle states for the run, as
// latency-tuned systems do (/dev/cpu_dma_latency held at 0; needs root): the
// figures then show the stream without the time an idle CPU takes to wake.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "busy_processes.h"
#include "heaviest_combination.h"
#include "orvo.h"
#include "orvo_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    orvo::sim::Counters counters;
    orvo::sim::LatencyHistogram latency;
    std::vector<double> setterMs;
    double seconds = 0.0;
};

// Host threads calling setters without pause; each call's duration kept.
class SetterLoad {
public:
    explicit SetterLoad(int threads)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, i] { Run(i); });
    }
    std::vector<double> Stop()
    {
        stop_ = true;
        std::vector<double> all;
        for (size_t i = 0; i < threads_.size(); ++i) {
            threads_[i].join();
            all.insert(all.end(), samples_[i].begin(), samples_[i].end());
        }
        return all;
    }

private:
    void Run(int index)
    {
        while (!stop_) {
            const auto start = Clock::now();
            if (index % 2 == 0)
                ORVOSetAmplitude(1.0 + 0.01 * index);
            else
                ORVOSetFrequency(1.2);
            samples_[index].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
    std::vector<double> samples_[8];
};

Figures RunScenario(int seconds, int busyProcesses, int setterThreads)
{
    const std::string dir = "/tmp/orvo-stream-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/lock");
    orvo::sim::SimulatorConfig config;
    config.dir = dir;
    config.port = 0;
    config.fast = false;
    config.realtime = true;  // measure the library, not the device's own scheduling
    orvo::sim::Simulator sim(config);
    Figures figures;
    if (!sim.start()) {
        std::fprintf(stderr, "stream_latency: the virtual simulator did not start\n");
        return figures;
    }
    ORVOSetDevicePathFormat((dir + "/ttyACM%d").c_str());
    ORVOSetLockDirectory((dir + "/lock").c_str());
    if (ORVOConnect(0, 5000) != 1) {
        std::fprintf(stderr, "stream_latency: no connection\n");
        return figures;
    }
    StartHeaviestCombination();
    const auto before = sim.counters();
    const auto latencyBefore = sim.latency();
    const auto busy = StartBusyProcesses(busyProcesses);
    SetterLoad* load = setterThreads > 0 ? new SetterLoad(setterThreads) : nullptr;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (load != nullptr) {
        figures.setterMs = load->Stop();
        delete load;
    }
    StopProcesses(busy);
    figures.counters = sim.counters();
    figures.counters.batches -= before.batches;
    figures.counters.lateBatches -= before.lateBatches;
    figures.counters.underruns -= before.underruns;
    figures.counters.underrunsAfterLateRequest -= before.underrunsAfterLateRequest;
    figures.counters.sequenceGaps -= before.sequenceGaps;
    figures.counters.samples -= before.samples;
    figures.latency = sim.latency().since(latencyBefore);
    ORVOSetOutputFunction(FUNC_OFF);
    ORVOFree();
    sim.stop();
    std::filesystem::remove_all(dir);
    return figures;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The library's CPU time while it streams the heaviest combination, as a share
// of one core: the simulator runs as orvo-sim in a process of its own, so this
// process's CPU time is the library's alone. Negative when it could not run.
double HostCpuPercent(int seconds)
{
    const std::string dir = "/tmp/orvo-cpu-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/lock");
    const char* argv[] = {ORVO_SIM_PATH, "--dir", dir.c_str(), "--port", "0", nullptr};
    // orvo-sim prints its port's path; this program's output is the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t sim = -1;
    const int spawned = posix_spawn(&sim, ORVO_SIM_PATH, &quiet, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1.0;
    double percent = -1.0;
    ORVOSetDevicePathFormat((dir + "/ttyACM%d").c_str());
    ORVOSetLockDirectory((dir + "/lock").c_str());
    if (ORVOConnect(0, 10000) == 1) {
        StartHeaviestCombination();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // past the start
        const double cpu = CpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        percent = 100.0 * (CpuSeconds() - cpu) / wall;
        ORVOSetOutputFunction(FUNC_OFF);
    }
    ORVOFree();
    StopProcesses({sim});
    std::filesystem::remove_all(dir);
    return percent;
}

// True when the CPUs are held out of deep idle states until the program ends
// (the request lasts while the descriptor stays open).
bool HoldCpusOutOfDeepIdle()
{
    const int fd = open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int32_t noLatency = 0;
    if (write(fd, &noLatency, sizeof noLatency) != static_cast<ssize_t>(sizeof noLatency)) {
        close(fd);
        return false;
    }
    return true;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

void Print(const char* name, const Figures& f)
{
    const double rate = f.seconds > 0 ? f.counters.samples / f.seconds : 0.0;
    std::printf("| %-22s | %7.2f | %7.2f | %7.2f | %6llu | %9llu | %11llu | %9.0f |", name, f.latency.percentileMs(0.5),
                f.latency.percentileMs(0.99), f.latency.maxMs, (unsigned long long)f.counters.lateBatches,
                (unsigned long long)f.counters.underruns, (unsigned long long)f.counters.underrunsAfterLateRequest,
                rate);
    if (!f.setterMs.empty())
        std::printf(" %7.2f / %7.2f |\n", Percentile(f.setterMs, 0.5), Percentile(f.setterMs, 0.99));
    else
        std::printf(" %17s |\n", "-");
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    bool noDeepIdle = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-deep-idle") == 0)
            noDeepIdle = true;
        else
            seconds = std::max(1, std::atoi(argv[i]));
    }
    std::printf("Stream, function 8 with pacing + overshoot, respiration, mains noise, drift; %d s each\n", seconds);
    if (noDeepIdle && !HoldCpusOutOfDeepIdle()) {
        std::fprintf(stderr, "stream_latency: cannot hold the CPUs out of deep idle (/dev/cpu_dma_latency)\n");
        return 1;
    }
    if (noDeepIdle)
        std::printf("CPUs held out of deep idle states (/dev/cpu_dma_latency = 0)\n");
    // "device-late": underruns that followed a request the virtual device
    // itself sent late (its thread woke late), not a late answer of the host.
    std::printf("| %-22s | %7s | %7s | %7s | %6s | %9s | %11s | %9s | %17s |\n", "scenario", "p50 ms", "p99 ms",
                "max ms", "late", "underruns", "device-late", "samples/s", "setter p50/p99 ms");
    std::printf("|%s|\n", std::string(132, '-').c_str());
    Print("quiet", RunScenario(seconds, 0, 0));
    Print("2 busy processes", RunScenario(seconds, 2, 0));
    Print("4 setter threads", RunScenario(seconds, 0, 4));
    const double cpu = HostCpuPercent(seconds);
    if (cpu >= 0)
        std::printf("Host CPU while streaming (library alone, orvo-sim in its own process): %.2f %% of one core\n",
                    cpu);
    else
        std::printf("Host CPU while streaming: orvo-sim did not start or answer\n");
    return 0;
}
