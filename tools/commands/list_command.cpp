// list: every candidate port, whether a simulator answers there, its serial
// number, and the lock files that keep it from this process.
#include <cstdio>
#include <vector>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/progress.h"
#include "orvoctl/interrupts.h"

namespace orvoctl {

int RunList(const GlobalOptions& options)
{
    ExpectNoArguments(options);
    CheckLockDirUsable(options.locations.lockDir);
    std::vector<int> ports;
    if (options.port >= 0)
        ports.push_back(options.port);
    else
        ports = CandidatePorts(options.locations);
    if (ports.empty()) {
        std::printf("no port matches %s\n", CandidatePattern(options.locations).c_str());
        return kExitOk;
    }
    std::printf("port  path                          state\n");
    for (int port : ports) {
        ThrowIfInterrupted();
        const std::string path = DevicePath(options.locations, port);
        std::string state = PortObstacle(options.locations, port);
        if (state.empty()) {
            const LockInfo lock = InspectLock(options.locations, port);
            std::string serialNumber;
            ShowProgress("asking " + path + " ...");
            const bool answers = ProbePort(options, port, serialNumber);
            ClearProgressLine();
            state = answers ? "simulator " + serialNumber : "no simulator answers";
            if (lock.state == LockState::Stale)
                state += "; " + DescribeLock(lock) + ", taken over";
        }
        std::printf("%4d  %-29s %s\n", port, path.c_str(), state.c_str());
        std::fflush(stdout);
    }
    return kExitOk;
}

}  // namespace orvoctl
