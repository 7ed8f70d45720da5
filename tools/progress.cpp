/*
 * Prints notes and a single rewritable progress line on standard error. Note and Detail print
 * whole lines depending on the verbosity, and each first erases a progress line so the two never
 * share a line. ShowProgress and ClearProgressLine draw only when standard error is a terminal and
 * the verbosity is not Quiet. They share g_lineShown under g_lineMutex. ProgressTicker shows a
 * label and, from its own thread, redraws the elapsed time every 200 ms until it is destroyed.
 */
#include "orvoctl/progress.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <unistd.h>

#include "orvoctl/global_options.h"

namespace orvoctl {

namespace {

constexpr auto kTickerInterval = std::chrono::milliseconds(200);

std::mutex g_lineMutex;
bool g_lineShown = false;
std::atomic<Verbosity> g_verbosity{Verbosity::Normal};

bool OnTerminal()
{
    // isatty is asked once and cached, while the verbosity is read again on every call.
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    return terminal && g_verbosity.load() != Verbosity::Quiet;
}

void Say(const std::string& text)
{
    ClearProgressLine();
    std::fprintf(stderr, "orvoctl: %s\n", text.c_str());
}

}  // namespace

void SetVerbosity(Verbosity verbosity)
{
    g_verbosity.store(verbosity);
}

void Note(const std::string& text)
{
    if (g_verbosity.load() != Verbosity::Quiet)
        Say(text);
}

void Detail(const std::string& text)
{
    if (g_verbosity.load() == Verbosity::Verbose)
        Say(text);
}

bool ProgressShown()
{
    return OnTerminal();
}

void ShowProgress(const std::string& line)
{
    if (!OnTerminal())
        return;
    std::lock_guard<std::mutex> lock(g_lineMutex);
    // "\r" returns to the start of the line and "\033[K" erases to its end, so a shorter line
    // leaves nothing of the longer one before it.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    g_lineShown = true;
}

void ClearProgressLine()
{
    if (!OnTerminal())
        return;
    std::lock_guard<std::mutex> lock(g_lineMutex);
    if (!g_lineShown)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    g_lineShown = false;
}

ProgressTicker::ProgressTicker(std::string label) : label_(std::move(label)), start_(std::chrono::steady_clock::now())
{
    if (OnTerminal()) {
        ShowProgress(label_ + " ...");
        // The thread is started only on a terminal, and the destructor checks joinable() before
        // stopping it.
        thread_ = std::thread(&ProgressTicker::Run, this);
    }
}

ProgressTicker::~ProgressTicker()
{
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // stopping_ is set under mutex_, so the predicate in Run cannot miss it between two
            // waits.
            stopping_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    ClearProgressLine();
}

void ProgressTicker::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns true once stopping_ is set. A timeout returns false and leads to one
    // redraw, for example " ... 12.3 s".
    while (!stop_.wait_for(lock, kTickerInterval, [this] { return stopping_; })) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        char line[64];
        std::snprintf(line, sizeof line, " ... %.1f s", seconds);
        ShowProgress(label_ + line);
    }
}

}  // namespace orvoctl
