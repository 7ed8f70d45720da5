// Progress of long work (the connect scan, uploads, the store poll, large
// loads, timed plays) on one line of a terminal. Nothing is shown when
// standard error is not a terminal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orvoctl {

bool ProgressShown();
// Replaces the progress line (no-op when not a terminal).
void ShowProgress(const std::string& line);
// Removes the progress line, so that a message can follow.
void ClearProgressLine();

// Shows "label ... 3.2 s" while it lives, for work done in one blocking call.
class ProgressTicker {
public:
    explicit ProgressTicker(std::string label);
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

private:
    void Run();

    std::string label_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orvoctl
