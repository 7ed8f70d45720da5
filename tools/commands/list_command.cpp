// list: every candidate port, whether a simulator answers there, its serial
// number, or what keeps it from this process (a lock, a path that is no
// terminal, an unsafe lock folder).
#include <cstdio>
#include <vector>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/progress.h"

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
        std::string state = PortObstacle(options, port);
        if (state.empty()) {
            std::string serialNumber;
            std::string report;
            ShowProgress("asking " + path + " ...");
            const bool answers = ProbePort(options, port, serialNumber, report);
            ClearProgressLine();
            state = answers ? "simulator " + serialNumber : report;
            if (answers && !report.empty())
                state += "; " + report;
        }
        std::printf("%4d  %-29s %s\n", port, path.c_str(), state.c_str());
        std::fflush(stdout);
    }
    return kExitOk;
}

}  // namespace orvoctl
