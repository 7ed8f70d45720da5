// The connection to one simulator: found port by port (so a lock held by
// another process is named, and progress can be shown), watched while a
// command runs, and released.
#pragma once

#include <string>

#include "orvoctl/global_options.h"

namespace orvoctl {

// Seconds without a streamed sample after which the device counts as lost.
constexpr double kStallSeconds = 1.5;

class Session {
public:
    explicit Session(const GlobalOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects to --port, or to the first candidate that answers. Throws
    // DeviceError saying which ports were tried and why they failed.
    void Connect();
    // Stops any output and releases the port and the lock file.
    void Release();
    // The device is gone: Release must not wait for it (the process leaves
    // through EmergencyExit, which removes the lock file).
    void Abandon() { connected_ = false; }

    // Throws DeviceLost when the port vanished, hung up, or the library lost it.
    void CheckStillThere() const;

    int port() const { return port_; }
    const std::string& devicePath() const { return devicePath_; }

private:
    bool TryPort(int port, std::string& why);

    GlobalOptions options_;
    int port_ = -1;
    std::string devicePath_;
    long descriptor_ = -1;
    bool connected_ = false;
};

// "the simulator on /dev/ttyACM0" once connected: for messages.
const std::string& DeviceName();

// Why a port cannot be tried (missing, no permission, not a terminal, locked,
// an unsafe lock folder), or "".
std::string PortObstacle(const GlobalOptions& options, int port);

// Tries to connect to one port for a moment (list); fills the serial number.
// report: why it failed, or what the library took over to connect ("" for
// nothing).
bool ProbePort(const GlobalOptions& options, int port, std::string& serialNumber, std::string& report);

}  // namespace orvoctl
