// Progress of long work (the connect scan, uploads, the store poll, large
// loads, timed plays) on one line of a terminal, and the notes, warnings and
// details orvoctl adds to its results, all on standard error. No progress is
// shown when standard error is not a terminal; --quiet shows none of them,
// --verbose adds the details.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orvoctl {

enum class Verbosity;
void SetVerbosity(Verbosity verbosity);

// "orvoctl: TEXT" on standard error, unless --quiet: notes and warnings.
void Note(const std::string& text);
// The same with --verbose only: each port tried, what the library reported.
void Detail(const std::string& text);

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
