/*
 * Runs a program as a child process for tests and collects what it prints and how it ends. The
 * constructor spawns the child with stdout and stderr on non-blocking pipes, and ReadAvailable
 * polls both and appends to out_ and err_. WaitForOutput and Wait both reap the child with waitpid
 * and record the exit in result_. They set exited_ so the child is reaped only once and the
 * destructor does not kill it. Wait then drains both pipes to end of file and returns the
 * collected result.
 */
#include "orvoctl_runner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvo::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 20;
constexpr int kDrainMs = 5000;

// Keeps every inherited entry except ORVO_ names and names in extra, then adds extra's non-empty
// values; e.g. extra {HOME: ""} drops HOME entirely.
std::vector<std::string> Environment(const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name.rfind("ORVO_", 0) == 0 || extra.count(name) != 0)
            continue;
        entries.push_back(text);
    }
    for (const auto& [name, value] : extra)
        if (!value.empty())
            entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into the strings' own buffers, so words must outlive their use; the final
// nullptr ends the list as posix_spawn requires.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (auto& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool Drain(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            continue;
        }
        // A read error other than EAGAIN or EINTR also returns true, so the drain loop in Wait
        // stops on it.
        return got == 0 || (errno != EAGAIN && errno != EINTR);  // true: end of file
    }
}

}  // namespace

std::string OrvoctlPath()
{
#ifdef ORVOCTL_PATH
    return ORVOCTL_PATH;
#else
    return "";
#endif
}

std::string OrvoSimPath()
{
#ifdef ORVO_SIM_PATH
    return ORVO_SIM_PATH;
#else
    return "";
#endif
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& extra, const std::string& input)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child closes its copies of the read ends, so only the parent reads the pipes.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = Environment(extra);
    auto argvPointers = Pointers(argv);
    auto envPointers = Pointers(env);
    // Taken before the spawn, so the result's seconds include starting the program.
    started_ = Clock::now();
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends; otherwise the pipes would never reach end of file and
    // Drain would never return true.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    // Non-blocking reads let Drain stop at EAGAIN instead of waiting for more output.
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
    fcntl(errFd_, F_SETFL, O_NONBLOCK);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess()
{
    // A child not yet reaped is killed and reaped, so no process outlives the test.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0)
        close(outFd_);
    if (errFd_ >= 0)
        close(errFd_);
}

void ChildProcess::Signal(int number)
{
    signalled_ = Clock::now();
    kill(pid_, number);
}

void ChildProcess::ReadAvailable(int timeoutMs)
{
    // The poll result is not checked: both pipes are drained whether or not poll saw data.
    pollfd entries[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    poll(entries, 2, timeoutMs);
    Drain(outFd_, out_);
    Drain(errFd_, err_);
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        ReadAvailable(kPollMs);
        if (out_.find(text) != std::string::npos)
            return true;
        int status = 0;
        if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            ended_ = Clock::now();
            // A child ended by a signal gets exit code -1 plus its signal number.
            result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            // A last non-blocking read picks up output written just before the exit.
            ReadAvailable(0);
            return out_.find(text) != std::string::npos;
        }
    }
    return false;
}

ProcessResult ChildProcess::Wait(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!exited_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            ended_ = Clock::now();
            result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            break;
        }
        // On time-out the child is killed and reaped; exitCode becomes -1 and signal stays 0.
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            ended_ = Clock::now();
            result_.exitCode = -1;
            break;
        }
        // Reading while waiting keeps the pipes from filling, which would block a child that
        // prints a lot.
        ReadAvailable(kPollMs);
    }
    // The child is gone: read what is left to the end of both pipes (a child
    // of its own might still hold them for a moment).
    const auto drainUntil = Clock::now() + std::chrono::milliseconds(kDrainMs);
    bool outDone = false, errDone = false;
    while (!(outDone && errDone) && Clock::now() < drainUntil) {
        outDone = outDone || Drain(outFd_, out_);
        errDone = errDone || Drain(errFd_, err_);
        if (!(outDone && errDone))
            ReadAvailable(kPollMs);
    }
    result_.out = out_;
    result_.err = err_;
    // Measured from started_ to the recorded exit, not to the end of draining.
    result_.seconds = std::chrono::duration<double>(ended_ - started_).count();
    return result_;
}

double ChildProcess::SecondsFromSignalToExit() const
{
    // signalled_ is set by Signal, and ended_ when the exit is recorded.
    return std::chrono::duration<double>(ended_ - signalled_).count();
}

ProcessResult RunOrvoctl(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra,
                         int timeoutMs, const std::string& input)
{
    ChildProcess child(OrvoctlPath(), args, extra, input);
    return child.Wait(timeoutMs);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// getline strips each newline, and a trailing newline adds no empty last line: "a\nb\n" gives two
// lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace orvo::test
