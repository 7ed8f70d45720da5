// orvo-sim: runs a virtual simulator until interrupted (orvo-sim --help).
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "control_socket.h"
#include "orvo_sim.h"

namespace {

// Set only by onSignal and read only by the loop at the end of main; volatile sig_atomic_t is the
// type a handler may write and the interrupted code may then read.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_unplug = 0;
volatile std::sig_atomic_t g_replug = 0;

// Only SIGINT, SIGTERM, SIGUSR1 and SIGUSR2 are routed here, so every other number means stop.
// Unplug and replug are flags, not counts: two SIGUSR1 before the loop wakes act once.
void onSignal(int number) {
    if (number == SIGUSR1)
        g_unplug = 1;
    else if (number == SIGUSR2)
        g_replug = 1;
    else
        g_stop = 1;
}

// A printf format whose one %s takes the program name; usage prints it to standard error, help to
// standard output.
const char kUsage[] =
    "usage: %s --dir DIR --port N [--serial SERIAL] [--fast] [--record FILE] [--stats]\n"
    "       [--fault COMMAND]... [--fuzz SEED RATE] [--control SOCKET]\n";

const char kOptions[] =
    "\nPlays the device's side of the wire protocol on a pseudo-terminal, published as\n"
    "DIR/ttyACM<N>, until SIGINT or SIGTERM; SIGUSR1 unplugs the device, SIGUSR2 replugs it.\n\n"
    "  --dir DIR             folder of the port link; made owner-only when missing\n"
    "  --port N              port number 0..127\n"
    "  --serial SERIAL       the serial number it reports: ZRN, four hex digits, '-', six digits\n"
    "                        (default ZRN0A3F-070042)\n"
    "  --fast                ask for the next batch as soon as one arrived (faster than real time)\n"
    "  --record FILE         write every played sample as CSV (index,main,dc in DAC codes)\n"
    "  --stats               print the stream's timing figures to standard error at exit\n"
    "  --fault COMMAND       apply a fault command at start (docs/virtual-simulator.md)\n"
    "  --fuzz SEED RATE      mutate replies and requests (RATE: fraction 0..1)\n"
    "  --control SOCKET      take fault commands on this Unix socket (owner-only)\n"
    "  --help                this text\n";

// Status 2 marks a command-line error, the same status main returns for a bad --serial or a fault
// command that is refused.
int usage(const char* program) {
    std::fprintf(stderr, kUsage, program);
    return 2;
}

// Returns 1 when standard output cannot be flushed, so a failed write of the help text does not
// exit with success.
int help(const char* program) {
    std::printf(kUsage, program);
    std::fputs(kOptions, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// "ZRN0A3F-070042": ZRN (the device's signature, which holds the model
// letters), the hex code, '-', the serial prefix and number, as the library
// writes them (ORVOGetSerialNumber).
bool parseSerial(const std::string& text, orvo::sim::SimulatorConfig& config) {
    // Checked by position: 0-2 "ZRN", 3-6 hex digits, 7 '-', 8-13 decimal digits. For
    // "ZRN0A3F-070042": hex 0x0A3F gives hexCode {0x0A, 0x3F}, "07" gives prefix 7 and "0042"
    // gives number 42.
    if (text.size() != 14 || text.compare(0, 3, "ZRN") != 0 || text[7] != '-') return false;
    for (size_t i = 3; i < 14; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Index 7 is skipped because the dash was already checked above.
        if (i != 7 && !(i < 7 ? std::isxdigit(c) : std::isdigit(c))) return false;
    }
    // The loop has checked the digits, so strtoul and stoul cannot fail here; four hex digits fit
    // in 16 bits, split into a high and a low byte.
    const unsigned long hex = std::strtoul(text.substr(3, 4).c_str(), nullptr, 16);
    config.hexCode[0] = uint8_t(hex >> 8);
    config.hexCode[1] = uint8_t(hex & 0xFF);
    config.serialPrefix = uint8_t(std::stoul(text.substr(8, 2)));
    config.serialNumber = uint16_t(std::stoul(text.substr(10, 4)));
    return true;
}

// The port's folder: made owner-only when missing (its parent must exist).
bool prepareDir(const std::string& dir) {
    // A new folder gets 0700, which the umask can only narrow; an existing folder is accepted with
    // its mode left as it is.
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    // Saved before stat, which may overwrite errno, so the message reports mkdir's error.
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        std::fprintf(stderr, "orvo-sim: %s is not a folder\n", dir.c_str());
        return false;
    }
    std::fprintf(stderr, "orvo-sim: cannot make the folder %s: %s\n", dir.c_str(), std::strerror(error));
    return false;
}

bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejects an empty value, trailing characters such as "12x", and anything outside 0..127.
    if (end == text || *end != '\0' || value < 0 || value > 127) return false;
    port = int(value);
    return true;
}

// Writes to standard error, leaving standard output to the port path alone.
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
        // An option whose value is missing fails its branch and falls through to usage.
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            return help(argv[0]);
        } else if (!std::strcmp(arg, "--serial") && hasValue) {
            if (!parseSerial(argv[++i], config)) {
                std::fprintf(stderr, "orvo-sim: --serial must look like ZRN0A3F-070042, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (!std::strcmp(arg, "--dir") && hasValue) {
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
    // config.port has a default, so havePort is what makes --port required.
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
    // The previous mask is kept in waiting; sigsuspend swaps it in and sleeps in one step, so a
    // signal that arrives while the loop body runs stays pending and ends the next sigsuspend
    // instead of being lost.
    sigprocmask(SIG_BLOCK, &blocked, &waiting);

    if (!prepareDir(config.dir)) return 1;
    orvo::sim::Simulator simulator(config);
    // Cleared so that a failure which leaves errno unset prints no stale reason.
    errno = 0;
    if (!simulator.start()) {
        const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
        std::fprintf(stderr, "orvo-sim: cannot publish %s/ttyACM%d%s%s\n", config.dir.c_str(), config.port,
                     config.recordPath.empty() ? "" : (" or write " + config.recordPath).c_str(), reason.c_str());
        return 1;
    }
    // Applied after start; the first command that is refused ends the program with status 2.
    for (const std::string& fault : faults) {
        std::string error;
        if (!orvo::sim::applyFaultCommand(simulator, fault, error)) {
            std::fprintf(stderr, "orvo-sim: %s\n", error.c_str());
            return 2;
        }
    }
    ControlSocket control(simulator);
    errno = 0;
    // The socket is optional: it is opened only when --control was given.
    if (!controlPath.empty() && !control.open(controlPath)) {
        std::fprintf(stderr, "orvo-sim: cannot listen at %s%s%s\n", controlPath.c_str(), errno != 0 ? ": " : "",
                     errno != 0 ? std::strerror(errno) : "");
        return 1;
    }
    // Printed and flushed only after the port, the faults and the control socket are all in place,
    // so whoever reads this line can use them at once.
    std::printf("%s\n", simulator.path().c_str());
    std::fflush(stdout);
    while (!g_stop) {
        sigsuspend(&waiting);
        // When both signals are pending, the unplug is handled before the replug.
        if (g_unplug) {
            g_unplug = 0;
            simulator.unplug();
        }
        if (g_replug) {
            g_replug = 0;
            simulator.replug();
        }
    }
    // Stopped before printStats, so the figures printed are those at the moment the simulator
    // stopped.
    simulator.stop();
    if (stats) printStats(simulator);
    return 0;
}
