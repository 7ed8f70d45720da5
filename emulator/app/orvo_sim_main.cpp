// orvo-sim: runs a virtual simulator until interrupted.
//   orvo-sim --dir D --port N [--fast] [--record FILE] [--stats]
//            [--fault COMMAND]... [--fuzz SEED RATE] [--control SOCKET]
//   --stats prints the stream's timing figures to standard error at exit.
//   --fault applies a fault command at start (docs/virtual-simulator.md);
//   --control takes fault commands on a Unix socket while running;
//   SIGUSR1 unplugs the device, SIGUSR2 replugs it.
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "control_socket.h"
#include "orvo_sim.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_unplug = 0;
volatile std::sig_atomic_t g_replug = 0;

void onSignal(int number) {
    if (number == SIGUSR1)
        g_unplug = 1;
    else if (number == SIGUSR2)
        g_replug = 1;
    else
        g_stop = 1;
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --dir DIR --port N [--fast] [--record FILE] [--stats]\n"
                 "       [--fault COMMAND]... [--fuzz SEED RATE] [--control SOCKET]\n",
                 program);
    return 2;
}

bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 127) return false;
    port = int(value);
    return true;
}

void printStats(const orvo::sim::Simulator& simulator) {
    const orvo::sim::Counters counters = simulator.counters();
    const orvo::sim::LatencyHistogram latency = simulator.latency();
    std::fprintf(stderr,
                 "requests %" PRIu64 "  batches %" PRIu64 "  late %" PRIu64 "  underruns %" PRIu64 " (%" PRIu64
                 " after the device's own late request)  sequence gaps %" PRIu64 "  samples %" PRIu64 "\n",
                 counters.requests, counters.batches, counters.lateBatches, counters.underruns,
                 counters.underrunsAfterLateRequest, counters.sequenceGaps, counters.samples);
    std::fprintf(stderr,
                 "request-to-batch latency (ms): p50 %.2f  p99 %.2f  p99.9 %.2f  max %.2f  (%" PRIu64 " batches)\n",
                 latency.percentileMs(0.5), latency.percentileMs(0.99), latency.percentileMs(0.999), latency.maxMs,
                 latency.total());
    for (double time : simulator.underrunTimes()) std::fprintf(stderr, "underrun at %.4f s\n", time);
}

}  // namespace

int main(int argc, char** argv) {
    orvo::sim::SimulatorConfig config;
    bool havePort = false;
    bool stats = false;
    std::vector<std::string> faults;
    std::string controlPath;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(arg, "--dir") && hasValue) {
            config.dir = argv[++i];
        } else if (!std::strcmp(arg, "--port") && hasValue) {
            if (!parsePort(argv[++i], config.port)) return usage(argv[0]);
            havePort = true;
        } else if (!std::strcmp(arg, "--record") && hasValue) {
            config.recordPath = argv[++i];
        } else if (!std::strcmp(arg, "--fast")) {
            config.fast = true;
        } else if (!std::strcmp(arg, "--stats")) {
            stats = true;
        } else if (!std::strcmp(arg, "--fault") && hasValue) {
            faults.push_back(argv[++i]);
        } else if (!std::strcmp(arg, "--fuzz") && i + 2 < argc) {
            faults.push_back(std::string("fuzz ") + argv[i + 1] + " " + argv[i + 2]);
            i += 2;
        } else if (!std::strcmp(arg, "--control") && hasValue) {
            controlPath = argv[++i];
        } else {
            return usage(argv[0]);
        }
    }
    if (config.dir.empty() || !havePort) return usage(argv[0]);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
    // Blocked here (and so in the device and control threads), taken only in
    // sigsuspend.
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    for (int number : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&blocked, number);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);

    orvo::sim::Simulator simulator(config);
    if (!simulator.start()) {
        std::fprintf(stderr, "orvo-sim: cannot publish %s/ttyACM%d\n", config.dir.c_str(), config.port);
        return 1;
    }
    for (const std::string& fault : faults) {
        std::string error;
        if (!orvo::sim::applyFaultCommand(simulator, fault, error)) {
            std::fprintf(stderr, "orvo-sim: %s\n", error.c_str());
            return 2;
        }
    }
    ControlSocket control(simulator);
    if (!controlPath.empty() && !control.open(controlPath)) {
        std::fprintf(stderr, "orvo-sim: cannot listen at %s\n", controlPath.c_str());
        return 1;
    }
    std::printf("%s\n", simulator.path().c_str());
    std::fflush(stdout);
    while (!g_stop) {
        sigsuspend(&waiting);
        if (g_unplug) {
            g_unplug = 0;
            simulator.unplug();
        }
        if (g_replug) {
            g_replug = 0;
            simulator.replug();
        }
    }
    simulator.stop();
    if (stats) printStats(simulator);
    return 0;
}
