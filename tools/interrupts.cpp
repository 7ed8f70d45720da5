/*
 * Turns SIGINT and SIGTERM into a stop code that commands poll, and makes sure the process leaves
 * even if stopping hangs. The handler only writes the signal number into a pipe; a detached
 * watcher thread reads it, sets the stop code, wakes WaitForStop callers and arms an exit
 * deadline. A second signal, or the deadline passing while no ExitDeadlineHold is alive, ends the
 * process through EmergencyExit, which removes the lock file only if it names this process.
 * ExitNow and EmergencyExit both claim the exit first, so one thread runs an exit path. If pipe
 * fails in InstallSignalHandling, no handler or watcher is installed.
 */
#include "orvoctl/interrupts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "orvoctl/errors.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

// Self-pipe: the handler writes one byte per signal, the watcher reads it.
int g_signalPipe[2] = {-1, -1};
// 0 while running; otherwise the exit code of the first signal.
std::atomic<int> g_stopCode{0};
std::atomic<bool> g_exiting{false};

std::mutex g_mutex;  // guards what follows
std::condition_variable g_stopChanged;
std::string g_ownLockFile;
bool g_deadlineArmed = false;
int g_deadlineCode = 0;
std::chrono::steady_clock::time_point g_deadline;
// Live ExitDeadlineHold objects; while above zero the deadline cannot fire.
int g_deadlineHolds = 0;

void OnSignal(int number)
{
    // Only write is called here, which may run inside a signal handler; errno is restored so the
    // interrupted code never sees it change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

int ExitCodeOf(int signalNumber)
{
    // Any signal other than SIGTERM maps to the interrupt code.
    return signalNumber == SIGTERM ? kExitTerminated : kExitInterrupted;
}

// Blocks for good once another thread has begun to leave.
void ClaimExit()
{
    // exchange returns the old value, so the second caller parks in pause while the first flushes
    // and calls _exit.
    if (g_exiting.exchange(true))
        for (;;)
            pause();
}

// Waits for a signal byte until the deadline, if one is armed.
int WaitForSignal()
{
    for (;;) {
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // With a hold alive timeoutMs stays -1, so the loop only polls for signals.
            if (g_deadlineArmed && g_deadlineHolds == 0) {
                const auto left = g_deadline - std::chrono::steady_clock::now();
                timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
                // 0 reports the deadline; it is no signal number.
                if (timeoutMs <= 0)
                    return 0;
            }
        }
        // The deadline may be armed while we wait: look again every 50 ms.
        pollfd entry{g_signalPipe[0], POLLIN, 0};
        // With 1200 ms left this waits 50 ms; with 30 ms left it waits 30.
        const int waitMs = timeoutMs < 0 ? 50 : std::min(timeoutMs, 50);
        if (poll(&entry, 1, waitMs) > 0) {
            unsigned char byte = 0;
            if (read(g_signalPipe[0], &byte, 1) == 1)
                return byte;
        }
    }
}

void WatchSignals()
{
    for (;;) {
        const int number = WaitForSignal();
        // EmergencyExit ends in _exit, so this branch never falls through.
        if (number == 0) {
            int code = 0;
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                code = g_deadlineCode;
            }
            EmergencyExit(code, "stopping took too long; leaving without waiting for the library");
        }
        const int code = ExitCodeOf(number);
        // A second signal leaves at once, with the code of that second signal.
        if (g_stopCode.load() != 0)
            EmergencyExit(code, "interrupted again; leaving at once");
        g_stopCode.store(code);
        g_stopChanged.notify_all();
        // If a deadline is already armed and earlier, this keeps it.
        ArmExitDeadline(code, kSignalExitDeadlineSeconds);
    }
}

}  // namespace

void InstallSignalHandling()
{
    if (pipe(g_signalPipe) != 0)
        return;
    // Non-blocking write end: with the pipe full the handler drops the byte instead of blocking.
    fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    fcntl(g_signalPipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(g_signalPipe[1], F_SETFD, FD_CLOEXEC);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writes to a closed pipe then fail with EPIPE, which ExitNow's flush check reports.
    signal(SIGPIPE, SIG_IGN);
    std::thread(WatchSignals).detach();
}

int StopCode()
{
    return g_stopCode.load();
}

bool WaitForStop(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    // The predicate skips spurious wakeups; true means a stop arrived within the timeout.
    return g_stopChanged.wait_for(lock, timeout, [] { return g_stopCode.load() != 0; });
}

void ThrowIfInterrupted()
{
    if (const int code = StopCode())
        throw Interrupted(code);
}

void SetOwnLockFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ownLockFile = path;
}

void ReleaseOwnLockFile()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        path = g_ownLockFile;
    }
    if (path.empty())
        return;
    // Never through a link, never waiting on a FIFO.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    int owner = 0;
    // The file must begin with this process id as a binary int; a short read or another id leaves
    // the file in place.
    const bool ours = read(descriptor, &owner, sizeof owner) == static_cast<ssize_t>(sizeof owner) &&
                      owner == static_cast<int>(getpid());
    close(descriptor);
    if (ours)
        unlink(path.c_str());
}

void ArmExitDeadline(int exitCode, double seconds)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    // Deadlines only move earlier: armed for 5 s, a later request for 10 s is ignored.
    if (g_deadlineArmed && g_deadline <= deadline)
        return;
    g_deadlineArmed = true;
    g_deadlineCode = exitCode;
    g_deadline = deadline;
}

ExitDeadlineHold::ExitDeadlineHold()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_deadlineHolds;
}

ExitDeadlineHold::~ExitDeadlineHold()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // When the last hold ends, the deadline is pushed to at least the full grace period from now.
    if (--g_deadlineHolds == 0 && g_deadlineArmed)
        g_deadline = std::max(g_deadline, std::chrono::steady_clock::now() +
                                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(kSignalExitDeadlineSeconds)));
}

void ExitNow(int exitCode)
{
    ClaimExit();
    ClearProgressLine();
    // What was printed is part of the result: a full disk or a closed pipe is a failure.
    const bool flushed = std::fflush(stdout) == 0;
    // Captured before fputs or other calls can change errno.
    const int error = errno;
    // Only a success becomes a failure; an existing failure code is kept.
    if ((!flushed || std::ferror(stdout) != 0) && exitCode == kExitOk) {
        std::fprintf(stderr, "orvoctl: cannot write the output: %s\n",
                     flushed ? "a write failed" : std::strerror(error));
        exitCode = kExitFailure;
    }
    std::fflush(stderr);
    // _exit skips static destructors, so the still-running watcher thread touches no destroyed
    // globals.
    _exit(exitCode);
}

void EmergencyExit(int exitCode, const std::string& message)
{
    ClaimExit();
    ClearProgressLine();
    std::fflush(stdout);
    std::fprintf(stderr, "orvoctl: %s\n", message.c_str());
    // Removes the lock file here, since the port is not released.
    ReleaseOwnLockFile();
    std::fflush(stderr);
    _exit(exitCode);
}

}  // namespace orvoctl
