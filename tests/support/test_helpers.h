// Test support: small helpers shared by the connection tests: elapsed time,
// file presence, threads and descriptors of the process, and a record of what
// a connection callback was told.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvo::test {

using Clock = std::chrono::steady_clock;

// Whole milliseconds from start until now.
long long MillisecondsSince(Clock::time_point start);

// True when something (a dangling link too) is at path.
bool FileExists(const std::string& path);

// Threads and open descriptors of this process, and the path of the running
// program, on Linux and macOS alike.
size_t CountThreads();
size_t CountDescriptors();
std::string ExecutablePath();
// Waits until the process has count threads; false on time-out.
bool WaitForThreadCount(size_t count, int timeoutMs);

// A second local user for the tests of what other users may plant: "nobody".
// The tests that need one run as root and drop to it in a forked child.
uid_t NobodyId();
// In a forked child of a process running as root: becomes "nobody".
bool BecomeNobody();

struct ChildResult {
    bool ended = false;  // false: killed after the time-out (it hung)
    int code = -1;       // its exit code
    std::string text;    // what it wrote
};
// Runs body in a forked child, so that a call that hangs fails the test
// instead of stalling it; body returns the exit code and may fill text.
ChildResult RunInChild(const std::function<int(std::string& text)>& body, int timeoutMs = 10000);

// What one host connection callback was told, in order. Thread-safe: the
// library calls back from its own threads.
class CallbackLog {
public:
    void Add(bool connected);
    // Waits until count calls arrived; false on time-out.
    bool WaitForCount(size_t count, int timeoutMs);
    std::vector<bool> Events();
    void Clear();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> events_;
};

}  // namespace orvo::test
