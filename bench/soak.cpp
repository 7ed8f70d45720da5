// Soak: the library against the virtual simulator in real time for a long
// run. Function 8 streams with every overlay; a host thread calls a setter
// every 50 ms, another loads a text recording every 10 s, a third opens a
// hostile recording through liborvo_recordings every second (where it is
// built), and the device is unplugged and plugged back every minute. Every minute, and at the end, it
// prints the stream's figures (late batches, underruns, sequence gaps), the
// setters that failed while connected, the time each replug took to come
// back, and the process's resident memory, descriptors and threads, so that
// a leak or a stall shows as a trend.
//
//   soak [MINUTES]     (default 30)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "heaviest_combination.h"
#if defined(ORVO_SOAK_RECORDINGS)
#include "hostile_recordings.h"
#endif
#include "orvo.h"
#include "orvo_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The connection callback's view: connected or not, and when that changed.
class Connection {
public:
    void Report(bool connected)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connected_ = connected;
        }
        changed_.notify_all();
    }
    bool WaitFor(bool connected, double seconds)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return connected_ == connected; });
    }
    bool Connected()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return connected_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
};

Connection g_connection;

void OnConnection(bool connected)
{
    g_connection.Report(connected);
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

int EntriesIn(const char* directory)
{
    DIR* dir = opendir(directory);
    if (dir == nullptr)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count - (std::string(directory) == "/proc/self/fd" ? 1 : 0);  // the listing's own
}

// A host thread that calls fn every period until stopped.
class Every {
public:
    template <typename Fn>
    Every(std::chrono::milliseconds period, Fn fn)
        : thread_([this, period, fn] {
              std::unique_lock<std::mutex> lock(mutex_);
              while (!stopped_) {
                  lock.unlock();
                  fn();
                  lock.lock();
                  wake_.wait_for(lock, period, [&] { return stopped_; });
              }
          })
    {}
    ~Every()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

struct Tally {
    std::atomic<long> setterCalls{0};
    std::atomic<long> setterFailuresConnected{0};
    std::atomic<long> loads{0};
    std::atomic<long> loadFailures{0};
    std::atomic<long> hostile{0};
    std::atomic<long> hostileWrong{0};  // opened when it should be refused, or the reverse
    std::vector<double> replugSeconds;
    long replugsLost = 0;
};

void PrintHeader()
{
    std::printf("| %6s | %8s | %5s | %9s | %7s | %8s | %14s | %11s | %15s | %7s | %5s | %7s |\n", "min", "batches",
                "late", "underruns", "seq gaps", "samples/s", "setter fails", "loads (fail)", "hostile (wrong)",
                "RSS KiB", "fds", "threads");
    std::fflush(stdout);
}

void PrintRow(double minutes, const orvo::sim::Counters& c, double rate, const Tally& tally)
{
    std::printf(
        "| %6.1f | %8llu | %5llu | %9llu | %8llu | %9.0f | %6ld / %6ld | %5ld (%3ld) | %7ld (%5ld) | %7ld | %5d | "
        "%7d |\n",
        minutes, (unsigned long long)c.batches, (unsigned long long)c.lateBatches, (unsigned long long)c.underruns,
        (unsigned long long)c.sequenceGaps, rate, tally.setterFailuresConnected.load(), tally.setterCalls.load(),
        tally.loads.load(), tally.loadFailures.load(), tally.hostile.load(), tally.hostileWrong.load(), ResidentKiB(),
        EntriesIn("/proc/self/fd"), EntriesIn("/proc/self/task"));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 30.0;
    const std::string dir = "/tmp/orvo-soak-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/lock");

    // Ten seconds of a 1 Hz sine at 1000 samples/s, reloaded every 10 s.
    std::vector<double> values(10000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / 1000.0);
    const std::string recording = dir + "/sine.txt";
    const std::wstring wideRecording(recording.begin(), recording.end());
    if (OutputRaw(1000, static_cast<int>(values.size()), values.data(), "sine", wideRecording.c_str()) != ORVO_OK) {
        std::fprintf(stderr, "soak: cannot write %s\n", recording.c_str());
        return 1;
    }

    orvo::sim::SimulatorConfig config;
    config.dir = dir;
    config.port = 0;
    config.fast = false;
    config.realtime = true;
    // The simulator keeps 1 s of samples and a short log: memory figures are the library's.
    config.sampleLimit = 40000;
    config.logLimit = 1000;
    orvo::sim::Simulator sim(config);
    if (!sim.start()) {
        std::fprintf(stderr, "soak: the virtual simulator did not start\n");
        return 1;
    }
    ORVOSetDevicePathFormat((dir + "/ttyACM%d").c_str());
    ORVOSetLockDirectory((dir + "/lock").c_str());
    ORVOInit(OnConnection);
    if (!g_connection.WaitFor(true, 10.0)) {
        std::fprintf(stderr, "soak: no connection\n");
        return 1;
    }
    StartHeaviestCombination();
    std::printf("Soak, %.0f min: function 8 with every overlay, a setter every 50 ms, a text recording loaded\n"
                "every 10 s, a hostile recording opened every second (with liborvo_recordings), an unplug and\n"
                "replug every minute\n",
                minutes);
    PrintHeader();

    Tally tally;
    {
        Every setters(std::chrono::milliseconds(50), [&] {
            const bool connected = g_connection.Connected();
            const int result = tally.setterCalls % 2 == 0 ? ORVOSetAmplitude(1.0 + 0.1 * (tally.setterCalls % 10))
                                                          : ORVOSetFrequency(1.0 + 0.05 * (tally.setterCalls % 10));
            ++tally.setterCalls;
            if (result != 0 && connected && g_connection.Connected())
                ++tally.setterFailuresConnected;
        });
        Every loads(std::chrono::seconds(10), [&] {
            std::string path = recording;
            ++tally.loads;
            if (LoadECGtxt(path.data(), 0) <= 0)
                ++tally.loadFailures;
        });
#if defined(ORVO_SOAK_RECORDINGS)
        std::filesystem::create_directories(dir + "/hostile");
        const auto hostileFiles = MakeHostileRecordings(dir + "/hostile");
        Every hostile(std::chrono::seconds(1), [&] {
            const HostileRecording& file = hostileFiles[static_cast<size_t>(tally.hostile++) % hostileFiles.size()];
            if (ReadHostileRecording(file.path) != file.opens)
                ++tally.hostileWrong;
        });
#endif

        const auto start = Clock::now();
        double nextReplug = 60.0;
        double nextRow = 60.0;
        while (SecondsSince(start) < minutes * 60.0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const double now = SecondsSince(start);
            if (now >= nextReplug && now < minutes * 60.0 - 5.0) {
                nextReplug += 60.0;
                sim.unplug();
                g_connection.WaitFor(false, 10.0);
                sim.replug();
                const auto replugged = Clock::now();
                if (g_connection.WaitFor(true, 60.0)) {
                    tally.replugSeconds.push_back(SecondsSince(replugged));
                    StartHeaviestCombination();
                } else {
                    ++tally.replugsLost;
                }
            }
            if (now >= nextRow) {
                nextRow += 60.0;
                PrintRow(now / 60.0, sim.counters(), sim.counters().samples / now, tally);
            }
        }
        PrintRow(SecondsSince(start) / 60.0, sim.counters(), sim.counters().samples / SecondsSince(start), tally);
    }

    std::vector<double> replugs = tally.replugSeconds;
    std::sort(replugs.begin(), replugs.end());
    if (!replugs.empty())
        std::printf("replugs: %zu back (median %.2f s, max %.2f s), %ld not back within 60 s\n", replugs.size(),
                    replugs[replugs.size() / 2], replugs.back(), tally.replugsLost);
    ORVOSetOutputFunction(FUNC_OFF);
    ORVOFree();
    sim.stop();
    std::filesystem::remove_all(dir);
    return 0;
}
