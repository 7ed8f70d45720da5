// Ctrl-C and SIGTERM: the command notices the stop request, stops the output
// and releases the port and the lock file. A watcher thread makes sure the
// process leaves in time even when the library cannot: after a deadline (or a
// second signal) it removes this process's lock file and exits at once.
#pragma once

#include <chrono>
#include <string>

namespace orvoctl {

// Seconds from a signal to the forced exit; the normal clean-up takes well
// under half of it.
constexpr double kSignalExitDeadlineSeconds = 1.7;

void InstallSignalHandling();

// 0 while no stop was asked for, else the exit code: 130 (SIGINT), 143 (SIGTERM).
int StopCode();
// Waits up to timeout for a stop request; true when one came.
bool WaitForStop(std::chrono::milliseconds timeout);
// Throws Interrupted when a stop was asked for.
void ThrowIfInterrupted();

// The lock file this process may hold while it connects or is connected.
void SetOwnLockFile(const std::string& path);
// Removes the lock file when it names this process.
void ReleaseOwnLockFile();

// From now on the process leaves with exitCode at the latest after seconds,
// whatever it is doing.
void ArmExitDeadline(int exitCode, double seconds);

// While one lives, an armed deadline waits: the output is stopped (or the
// device gone) and orvoctl writes what it captured, which may take longer
// than the deadline. A second signal still leaves at once. When the last one
// ends, an armed deadline starts again from then.
class ExitDeadlineHold {
public:
    ExitDeadlineHold();
    ~ExitDeadlineHold();
    ExitDeadlineHold(const ExitDeadlineHold&) = delete;
    ExitDeadlineHold& operator=(const ExitDeadlineHold&) = delete;
};

// Flushes the output and leaves. Used once the library has closed the port:
// its threads are not joined at unload (the presence monitor sleeps up to
// 1.2 s between checks).
[[noreturn]] void ExitNow(int exitCode);
// Prints the message, removes this process's lock file and leaves without
// waiting for the library.
[[noreturn]] void EmergencyExit(int exitCode, const std::string& message);

}  // namespace orvoctl
