// list: every candidate port, whether a simulator answers there, its serial
// number, or what keeps it from this process (a lock, a path that is no
// terminal, an unsafe lock folder).
#include <cstdio>
#include <vector>

#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/json_output.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

struct PortState {
    int port = -1;
    std::string path;
    bool answers = false;
    std::string serialNumber;  // of a simulator that answers
    std::string state;         // "simulator ZRN...", or what keeps it from this process
    std::string report;        // what the library took over to ask it ("" for nothing)
};

PortState Look(const GlobalOptions& options, int port)
{
    PortState look;
    look.port = port;
    look.path = DevicePath(options.locations, port);
    look.state = PortObstacle(options, port);
    if (!look.state.empty())
        return look;
    ShowProgress("asking " + look.path + " ...");
    look.answers = ProbePort(options, port, look.serialNumber, look.report);
    ClearProgressLine();
    look.state = look.answers ? "simulator " + look.serialNumber : look.report;
    if (!look.answers)
        look.report.clear();
    return look;
}

}  // namespace

int RunList(const GlobalOptions& options)
{
    const bool json = TakeJsonFlag(options);
    CheckLockDirUsable(options.locations.lockDir);
    std::vector<int> ports;
    if (options.port >= 0)
        ports.push_back(options.port);
    else
        ports = CandidatePorts(options.locations);
    Json document = {{"pattern", CandidatePattern(options.locations)}, {"ports", Json::array()}};
    if (ports.empty() && !json)
        std::printf("no port matches %s\n", CandidatePattern(options.locations).c_str());
    else if (!json)
        std::printf("port  path                          state\n");
    for (int port : ports) {
        ThrowIfInterrupted();
        const PortState look = Look(options, port);
        if (json) {
            document["ports"].push_back({{"port", look.port},
                                         {"path", look.path},
                                         {"answers", look.answers},
                                         {"serial_number", look.answers ? Json(look.serialNumber) : Json()},
                                         {"state", look.state},
                                         {"report", look.report}});
            continue;
        }
        std::printf("%4d  %-29s %s%s\n", port, look.path.c_str(), look.state.c_str(),
                    look.report.empty() ? "" : ("; " + look.report).c_str());
        std::fflush(stdout);
    }
    if (json)
        PrintJson(document);
    return kExitOk;
}

}  // namespace orvoctl
