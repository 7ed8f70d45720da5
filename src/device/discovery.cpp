// Finding the simulator: claim a port (open it, only when it is a terminal;
// flock it, open it exclusively, take the lock file), identify the device on
// it, scan the port numbers, tell whether the identified port is still listed,
// close it. Claiming and releasing touch lock files: the callers that hold the
// library lock while they identify or close a port hand it in, and these
// steps run outside it.
#include "device/link_state.h"
#include "device/path_safety.h"
#include "device/platform_paths.h"
#include "device/port_listing.h"
#include "device/port_report.h"
#include "platform/platform.h"

#include <aio.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

void ConfigureLine(int descriptor)
{
    struct termios settings;
    tcgetattr(descriptor, &settings);
    settings.c_iflag |= IGNPAR;
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
    settings.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    settings.c_lflag = 0;
    settings.c_cc[VEOF] = 4;
    cfsetospeed(&settings, B115200);
    tcsetattr(descriptor, TCSANOW, &settings);
}

std::string OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
        return "no such port";
    case EACCES:
        return "no permission to open it";
    case EBUSY:
        return "port in use (another program opened it exclusively)";
    case EISDIR:
        return "a folder, not a terminal";
    default:
        return std::strerror(error);
    }
}

// Opens the port without creating or truncating anything and without waiting
// (a FIFO cannot block), and keeps it only when it is a terminal: a link
// planted in a folder that others can write must not make the library write
// into a file or another device. The virtual simulator's link to its pty is a
// terminal.
int OpenTerminal(const char* path)
{
    const int descriptor = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        SetPortReportText(OpenFailure(errno));
        return -1;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISCHR(info.st_mode) || !isatty(descriptor)) {
        SetPortReportText(std::string(FileKind(info.st_mode)) + ", not a terminal");
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Serial tools keep off a port that another one holds through flock on it,
// and so does this library; where the system has no flock for the port, the
// lock file alone guards it.
bool FlockPort(int descriptor)
{
    return flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Opened exclusively, as serial tools do, the next opener fails at once
// ("port in use") instead of taking replies meant for this process. The mark
// outlives the descriptor on a pty, so it is taken off before the close.
void SetExclusive(int descriptor, bool exclusive)
{
#if defined(TIOCEXCL) && defined(TIOCNXCL)
    ioctl(descriptor, exclusive ? TIOCEXCL : TIOCNXCL);
#else
    (void)descriptor;
    (void)exclusive;
#endif
}

void ReleasePort(int descriptor)
{
    SetExclusive(descriptor, false);
    platform::UnlockWholePort(descriptor);
    CloseHandle(descriptor);
}

// Claims the port for this process without a byte sent: the terminal,
// flocked and exclusive, and the lock file. File I/O: outside the library lock.
bool ClaimPort(int port, PortClaim& claim)
{
    SetPortReport(port, "");
    if (!FormatDevicePath(port, claim.path, sizeof claim.path))
        return false;
    const int descriptor = OpenTerminal(claim.path);
    if (descriptor < 0)
        return false;
    if (!FlockPort(descriptor) || !platform::LockWholePort(descriptor)) {
        SetPortReportText("port in use (another program holds a lock on it)");
        CloseHandle(descriptor);
        return false;
    }
    SetExclusive(descriptor, true);
    if (!ClaimLockFile(port, claim.lockFile)) {
        ReleasePort(descriptor);
        return false;
    }
    claim.descriptor = descriptor;
    return true;
}

// Makes the claimed port the open one and identifies the device on it. On
// failure the port is closed and its lock file handed back in claim.
bool IdentifyClaimedPort(PortClaim& claim)
{
    g_hDevice.store(claim.descriptor);
    KeepHeldLockFile(claim.lockFile);
    DeviceCancelIO();
    ConfigureLine(claim.descriptor);
    claim.descriptor = -1;
    if (!IsTargetDevice()) {
        SetPortReportText("no simulator answers");
        claim.lockFile = ClosePort();
        return false;
    }
    SetDevicePath(claim.path);
    return true;
}

}  // namespace

int DoFindDevice(int port)
{
    return DoFindDevice(port, nullptr);
}

int DoFindDevice(int port, CSimpleCriticalSection* identifyUnder)
{
    PortClaim claim;
    if (!ClaimPort(port, claim))
        return 0;
    if (identifyUnder != nullptr)
        identifyUnder->Lock();
    const bool identified = IdentifyClaimedPort(claim);
    if (identifyUnder != nullptr)
        identifyUnder->Unlock();
    ReleaseLockFile(claim.lockFile);
    return identified ? 1 : 0;
}

int FindDevice(int port)
{
    return FindDevice(port, DoFindDevice);
}

int FindDevice(int port, int (*probe)(int port))
{
    if (port == -1)
        return platform::ScanForDevice(probe);
    return probe(port);
}

int DeviceConnect(int port, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (FindDevice(port))
            return 1;
        usleep(1000000);
    }
    return 0;
}

HeldLockFile ClosePort()
{
    // The monitor and the connection thread may both close a vanished port;
    // the lock makes one of them do it.
    std::lock_guard<std::mutex> guard(LinkMutex());
    const long descriptor = g_hDevice.load();
    if (descriptor == -1)
        return HeldLockFile();
    HeldLockFile lockFile = TakeHeldLockFile();
    g_szDevicePath[0] = '\0';
    ReleasePort(static_cast<int>(descriptor));
    g_hDevice.store(-1);
    return lockFile;
}

void DeviceClose()
{
    HeldLockFile lockFile = ClosePort();
    ReleaseLockFile(lockFile);
}

void DeviceClose(CSimpleCriticalSection& closeUnder)
{
    closeUnder.Lock();
    HeldLockFile lockFile = ClosePort();
    closeUnder.Unlock();
    ReleaseLockFile(lockFile);
}

bool DeviceIsConnected()
{
    return g_hDevice.load() != -1;
}

bool DeviceCheckPath(const char* path)
{
    std::lock_guard<std::mutex> guard(LinkMutex());
    if (g_szDevicePath[0] == '\0')
        return false;
    return std::strcmp(path, g_szDevicePath) == 0;
}

bool DeviceIsAlive()
{
    bool alive = false;
    ForEachListedPort([&](const char* line) {
        alive = DeviceCheckPath(line);
        return !alive;
    });
    return alive;
}

int DeviceCancelIO()
{
    const long descriptor = g_hDevice.load();
    if (descriptor == -1)
        return -1;
    return aio_cancel(static_cast<int>(descriptor), nullptr);
}
