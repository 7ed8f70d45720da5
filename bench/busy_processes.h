// Processes that spin on a core each, for figures taken under load.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Forks count children that each spin forever on a volatile counter and returns their pids;
// StopProcesses sends each SIGKILL, then reaps it with waitpid.
inline std::vector<pid_t> StartBusyProcesses(int count)
{
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        // A failed fork returns -1 and is skipped, so fewer than count may run.
        if (child > 0)
            children.push_back(child);
    }
    return children;
}

inline void StopProcesses(const std::vector<pid_t>& children)
{
    for (pid_t child : children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}
