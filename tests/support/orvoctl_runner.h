// Test support: runs the built orvoctl (or orvo-sim) as a child process with
// a chosen environment, collects its output and exit code, and lets a test
// signal it while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvo::test {

// Paths of the programs under test ("" when this build has no tools).
std::string OrvoctlPath();
std::string OrvoSimPath();

struct ProcessResult {
    int exitCode = -1;  // -1: killed after the time-out
    int signal = 0;     // the signal that ended it, if any
    std::string out;
    std::string err;
    double seconds = 0.0;  // from start to exit
};

// A running child. Its environment is this process's without the ORVO_
// variables, with extra set on top (an empty value removes a variable); its
// standard input the file input (/dev/null when none is given).
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& extra = {}, const std::string& input = "");
    ~ChildProcess();  // kills a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void Signal(int number);
    // Waits for the exit (killing the child after timeoutMs).
    ProcessResult Wait(int timeoutMs = 60000);
    // Waits until standard output holds text; false on time-out or exit.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // Seconds from Signal() to the exit, once Wait returned.
    double SecondsFromSignalToExit() const;

private:
    void ReadAvailable(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    bool exited_ = false;
    ProcessResult result_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point signalled_;
    std::chrono::steady_clock::time_point ended_;
};

// Runs orvoctl with args to its end.
ProcessResult RunOrvoctl(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {},
                         int timeoutMs = 60000, const std::string& input = "");

bool Contains(const std::string& text, const std::string& part);
// Splits a text into lines.
std::vector<std::string> Lines(const std::string& text);
// Reads a whole file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

}  // namespace orvo::test
