#include "device/port_listing.h"
#include "device/link.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool NeedsQuoting(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '_' || c == '-';
        if (!plain)
            return true;
    }
    return false;
}

// The prefix goes to the shell: quote it unless it is plainly safe, so a
// configured path can never run as a command.
std::string ListingCommand()
{
    char prefix[DEVICE_PATH_SIZE];
    DevicePathPrefix(prefix, sizeof prefix);
    std::string quoted;
    if (NeedsQuoting(prefix)) {
        quoted = "'";
        for (const char* p = prefix; *p != '\0'; ++p) {
            if (*p == '\'')
                quoted += "'\\''";
            else
                quoted += *p;
        }
        quoted += "'";
    } else {
        quoted = prefix;
    }
    return "/bin/ls " + quoted + "* 2>/dev/null";
}

}  // namespace

namespace {

// The listing runs "/bin/sh -c <command>" with its output on a pipe; a listing
// that does not end within this time (a hung file system, say) is killed.
constexpr int LISTING_LIMIT_MS = 2000;

class Listing {
public:
    bool Start(const std::string& command)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        // A fixed environment: the host's may be changed by another of its
        // threads (setenv) while this one spawns, and the listing needs none.
        const char* environment[] = {"PATH=/usr/bin:/bin", "LC_ALL=C", nullptr};
        const bool started = posix_spawn(&m_child, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv),
                                         const_cast<char* const*>(environment)) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!started) {
            close(fds[0]);
            return false;
        }
        m_output = fds[0];
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LISTING_LIMIT_MS);
        return true;
    }

    // Next output, up to size bytes; 0 at the end, or when the time is up.
    size_t Read(char* buffer, size_t size)
    {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
            struct pollfd entry = {m_output, POLLIN, 0};
            const int ready = poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return 0;
            const ssize_t got = read(m_output, buffer, size);
            if (got < 0 && errno == EINTR)
                continue;
            return got > 0 ? static_cast<size_t>(got) : 0;
        }
    }

    ~Listing()
    {
        if (m_output < 0)
            return;
        close(m_output);
        kill(m_child, SIGKILL);  // gone already, or overdue
        while (waitpid(m_child, nullptr, 0) < 0 && errno == EINTR) {}
    }

private:
    pid_t m_child = -1;
    int m_output = -1;
    std::chrono::steady_clock::time_point m_deadline;
};

}  // namespace

bool ForEachListedPort(const std::function<bool(const char* path)>& visit)
{
    Listing listing;
    if (!listing.Start(ListingCommand()))
        return false;
    std::string pending;
    char chunk[512];
    while (const size_t got = listing.Read(chunk, sizeof chunk)) {
        pending.append(chunk, got);
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            // Lines keep their first 511 characters, as fgets would cut them.
            char line[512];
            std::snprintf(line, sizeof line, "%.*s", static_cast<int>(std::min<size_t>(end, 511)), pending.c_str());
            pending.erase(0, end + 1);
            StringTrim(line);
            if (!visit(line))
                return true;
        }
    }
    if (!pending.empty()) {
        char line[512];
        std::snprintf(line, sizeof line, "%s", pending.c_str());
        StringTrim(line);
        visit(line);
    }
    return true;
}

bool ParsePortNumber(const char* path, int* port)
{
    char prefix[DEVICE_PATH_SIZE];
    DevicePathPrefix(prefix, sizeof prefix);
    const size_t length = std::strlen(prefix);
    if (std::strncmp(path, prefix, length) != 0)
        return false;
    return std::sscanf(path + length, "%d", port) == 1;
}
