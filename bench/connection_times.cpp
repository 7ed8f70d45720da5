// Connection figures against the virtual simulator: the time ORVOInit takes
// to report a device at port 0 and at port 127 (the end of the scan), and the
// time from an unplug to the host's "false".
//
//   connection_times [ROUNDS]     (default 5)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "orvo.h"
#include "orvo_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures, for ports 0 and 127, how long ORVOInit takes to report a connection to a simulator in
// a per-process temporary directory, and how long an unplug takes to report false, then prints the
// median of each over the rounds. The callback stores into s_state, which WaitForState polls; -1
// means no report yet.
std::atomic<int> s_state{-1};  // last connection report: 1 true, 0 false

void OnConnection(bool connected)
{
    s_state = connected ? 1 : 0;
}

// Polls every 200 µs until the wanted value appears, or returns false once the deadline passes, so
// a figure can be up to about 200 µs late.
bool WaitForState(int wanted, double timeoutSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (s_state.load() != wanted) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Round {
    double connectMs = -1.0;
    double unplugMs = -1.0;
};

// A field stays -1 when its report does not come within 30 s; if the connection never comes, the
// unplug is not tried.
Round MeasureAt(int port)
{
    const std::string dir = "/tmp/orvo-connection-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/lock");
    orvo::sim::SimulatorConfig config;
    config.dir = dir;
    config.port = port;
    orvo::sim::Simulator sim(config);
    Round round;
    if (!sim.start())
        return round;
    ORVOSetDevicePathFormat((dir + "/ttyACM%d").c_str());
    ORVOSetLockDirectory((dir + "/lock").c_str());
    // Reset before ORVOInit so that a report left from the previous round cannot end the wait at
    // once.
    s_state = -1;
    auto start = Clock::now();
    ORVOInit(OnConnection);
    if (WaitForState(1, 30.0)) {
        round.connectMs = Ms(start);
        // Restarted so the unplug figure leaves out the connection time.
        start = Clock::now();
        sim.unplug();
        if (WaitForState(0, 30.0))
            round.unplugMs = Ms(start);
    }
    ORVOFree();
    sim.stop();
    std::filesystem::remove_all(dir);
    return round;
}

// Failed rounds enter as -1 and are sorted with the rest; with an even count the upper middle is
// taken, e.g. 4 values give index 2.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument makes atoi return 0, which is raised to 1 round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("Connection, median of %d rounds\n", rounds);
    std::printf("| %-8s | %-16s | %-18s |\n", "port", "connect (ms)", "unplug-to-false (ms)");
    for (int port : {0, 127}) {
        std::vector<double> connect, unplug;
        for (int i = 0; i < rounds; ++i) {
            const Round round = MeasureAt(port);
            connect.push_back(round.connectMs);
            unplug.push_back(round.unplugMs);
        }
        std::printf("| %-8d | %16.1f | %20.1f |\n", port, Median(connect), Median(unplug));
    }
    return 0;
}
