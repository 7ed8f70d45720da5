/*
 * Implements the shared test helpers on Linux and macOS, picking the system interface for each at
 * compile time. RunInChild forks, gets the child's text back through a pipe, and polls the child's
 * state every 10 ms until a deadline; on time-out it kills the child. WaitForThreadCount polls
 * CountThreads in the same way. CallbackLog guards its event list with one mutex, and Add notifies
 * the condition variable that WaitForCount sleeps on, so a waiter wakes on each new event.
 */
#include "test_helpers.h"

#include <csignal>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#include <mach/mach.h>
#endif

namespace orvo::test {

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool FileExists(const std::string& path)
{
    struct stat info;
    // lstat does not follow a symbolic link, so a link whose target is missing still counts.
    return lstat(path.c_str(), &info) == 0;
}

uid_t NobodyId()
{
    const passwd* nobody = getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : 65534;
}

bool BecomeNobody()
{
    const passwd* nobody = getpwnam("nobody");
    const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
    // As root, setuid and setgid change the real, effective and saved ids.
    return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(NobodyId()) == 0;
}

ChildResult RunInChild(const std::function<int(std::string& text)>& body, int timeoutMs)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    // The child ends with _exit, which runs no atexit handlers; a short write of text gives exit
    // code 125 in place of the body's code.
    if (child == 0) {
        close(out[0]);
        std::string text;
        const int code = body(text);
        if (write(out[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            _exit(125);
        _exit(code);
    }
    // Closing the parent's write end lets the read loop below see end of file once the child has
    // exited.
    close(out[1]);
    ChildResult result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // On time-out the child is killed and reaped, and result keeps ended false, code -1 and
        // empty text.
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(out[0]);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.ended = WIFEXITED(status);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    char buffer[1024];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        result.text.append(buffer, static_cast<size_t>(got));
    close(out[0]);
    return result;
}

namespace {

size_t CountEntries(const char* directory)
{
    DIR* dir = opendir(directory);
    if (dir == nullptr)
        return 0;
    size_t count = 0;
    while (const dirent* entry = readdir(dir)) {
        // Names that start with a dot are skipped, which drops the . and .. entries and any hidden
        // entry; an unopenable directory counts as 0.
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

size_t CountThreads()
{
#ifdef __APPLE__
    thread_act_array_t threads = nullptr;
    mach_msg_type_number_t count = 0;
    // task_threads hands back one port right per thread and an array in this task; both are
    // released before the count is returned.
    if (task_threads(mach_task_self(), &threads, &count) != KERN_SUCCESS)
        return 0;
    for (mach_msg_type_number_t i = 0; i < count; ++i)
        mach_port_deallocate(mach_task_self(), threads[i]);
    vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(threads), count * sizeof(thread_act_t));
    return count;
#else
    return CountEntries("/proc/self/task");
#endif
}

// /dev/fd lists the open descriptors on both systems (the listing's own included).
size_t CountDescriptors()
{
    return CountEntries("/dev/fd");
}

std::string ExecutablePath()
{
#ifdef __APPLE__
    char path[4096];
    uint32_t size = sizeof path;
    return _NSGetExecutablePath(path, &size) == 0 ? std::string(path) : std::string();
#else
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
#endif
}

bool WaitForThreadCount(size_t count, int timeoutMs)
{
    const auto start = Clock::now();
    // Only an exact match ends the wait, so having too many threads also ends in a time-out.
    while (CountThreads() != count) {
        if (MillisecondsSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void CallbackLog::Add(bool connected)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(connected);
    changed_.notify_all();
}

bool CallbackLog::WaitForCount(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // With the predicate, spurious wakeups do not end the wait, and the call returns at once if
    // count events are already recorded.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return events_.size() >= count; });
}

std::vector<bool> CallbackLog::Events()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void CallbackLog::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

}  // namespace orvo::test
