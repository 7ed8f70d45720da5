/*
 * Finds and holds a connection to a simulator through the orvo library. Session::Connect tries the
 * given port or each candidate in turn. For each port, PortObstacle rules out missing,
 * inaccessible or library-rejected ports, ConnectTo claims the lock file and connects, and a
 * serial mismatch lets the port go again. A successful connect stores the path and descriptor that
 * CheckStillThere watches. Release, also run by the destructor, frees the connection and the lock
 * once.
 */
#include "orvoctl/connection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "orvo.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

// A device answers its identification in well under a second; the library
// retries a failed probe after about one second.
constexpr unsigned int kConnectTimeoutMs = 3000;
constexpr size_t kReportSize = 1024;

// Used in messages until a connect succeeds; TryPort then makes it name the port.
std::string g_deviceName = "the simulator";

bool PathExists(const std::string& path)
{
    // lstat, so a symbolic link counts as present even when its target is gone.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

// Returns an empty string when nothing stands in the way, else the reason; the file checks come
// first, so a missing or inaccessible port is reported without asking the library.
std::string PortObstacle(const GlobalOptions& options, int port)
{
    const std::string path = DevicePath(options.locations, port);
    if (!PathExists(path))
        return "no such port";
    if (access(path.c_str(), R_OK | W_OK) != 0)
        return errno == EACCES ? "no permission to open it (is this user in the dialout group?)"
                               : std::string(std::strerror(errno));
    ApplyLocations(options);
    char why[kReportSize];
    if (!ORVOCheckPort(port, why, sizeof why))
        return why;
    return "";
}

namespace {

bool ConnectTo(const Locations& locations, int port)
{
    // The lock file is set as this process's own before connecting and cleared again when the
    // connect fails.
    SetOwnLockFile(LockFilePath(locations, port));
    if (ORVOConnect(port, kConnectTimeoutMs))
        return true;
    SetOwnLockFile("");
    return false;
}

// What the library's last probe of port found ("" when nothing, or when it
// was about another port).
std::string PortReport(int port)
{
    // -1 is never a port that is tried, so an untouched value yields an empty report.
    int reported = -1;
    char text[kReportSize];
    ORVOGetPortReport(&reported, text, sizeof text);
    return reported == port ? text : "";
}

}  // namespace

const std::string& DeviceName()
{
    return g_deviceName;
}

Session::Session(const GlobalOptions& options) : options_(options)
{}

Session::~Session()
{
    Release();
}

bool Session::TryPort(int port, std::string& why)
{
    const std::string path = DevicePath(options_.locations, port);
    why = PortObstacle(options_, port);
    if (!why.empty())
        return false;
    ShowProgress("connecting to " + path + " ...");
    if (!ConnectTo(options_.locations, port)) {
        why = PortReport(port);
        if (why.empty())
            why = "no simulator answers";
        return false;
    }
    // A report about this port after a successful connect is still shown, as a note.
    const std::string takeover = PortReport(port);
    if (!takeover.empty())
        Note(takeover);
    const std::string serial = ORVOGetSerialNumber();
    if (!options_.serial.empty() && serial != options_.serial) {
        // A wrong serial number frees the connection and its lock, so the next candidate can be
        // tried.
        ORVOFree();
        SetOwnLockFile("");
        why = "serial number " + serial + ", not " + options_.serial;
        return false;
    }
    port_ = port;
    devicePath_ = path;
    descriptor_ = ORVOGetDeviceHandle();
    connected_ = true;
    g_deviceName = "the simulator on " + path;
    return true;
}

void Session::Connect()
{
    CheckLockDirUsable(options_.locations.lockDir);
    ApplyLocations(options_);
    std::vector<int> ports;
    if (options_.port >= 0)
        ports.push_back(options_.port);
    else
        ports = CandidatePorts(options_.locations);
    if (ports.empty())
        throw DeviceError("no simulator found: no port matches " + CandidatePattern(options_.locations));

    // Each failed port adds 'path: reason' to tried; an interrupt is checked before every port and
    // again after the loop.
    std::string tried;
    for (int port : ports) {
        ThrowIfInterrupted();
        std::string why;
        if (TryPort(port, why)) {
            ClearProgressLine();
            Detail("connected to the simulator " + std::string(ORVOGetSerialNumber()) + " on " + devicePath_);
            return;
        }
        Detail(DevicePath(options_.locations, port) + ": " + why);
        tried += (tried.empty() ? "" : "; ") + DevicePath(options_.locations, port) + ": " + why;
    }
    ClearProgressLine();
    ThrowIfInterrupted();
    const std::string which = options_.serial.empty() ? "" : " with serial number " + options_.serial;
    if (ports.size() == 1)
        throw DeviceError("no simulator" + which + " on " + tried);
    throw DeviceError("no simulator" + which + " found (" + tried + ")");
}

void Session::Release()
{
    if (!connected_)
        return;
    // connected_ is cleared first, so a second Release, as from the destructor after an explicit
    // one, does nothing.
    connected_ = false;
    ORVOFree();
    SetOwnLockFile("");
}

void Session::CheckStillThere() const
{
    if (!connected_)
        return;
    if (!PathExists(devicePath_))
        throw DeviceLost(devicePath_ + " was unplugged (the port disappeared)");
    // With events 0 and timeout 0, poll does not wait, and POSIX still reports POLLHUP, POLLERR
    // and POLLNVAL.
    pollfd entry{static_cast<int>(descriptor_), 0, 0};
    if (poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        throw DeviceLost("the simulator on " + devicePath_ + " hung up (unplugged or switched off)");
    if (!ORVOIsConnected())
        throw DeviceLost("the library lost the simulator on " + devicePath_);
}

// Connects only to read the serial number, then frees the port and its lock at once; serialNumber
// is set only on success, report always.
bool ProbePort(const GlobalOptions& options, int port, std::string& serialNumber, std::string& report)
{
    ApplyLocations(options);
    const bool connected = ConnectTo(options.locations, port);
    report = PortReport(port);
    if (!connected) {
        if (report.empty())
            report = "no simulator answers";
        return false;
    }
    serialNumber = ORVOGetSerialNumber();
    ORVOFree();
    SetOwnLockFile("");
    return true;
}

}  // namespace orvoctl
