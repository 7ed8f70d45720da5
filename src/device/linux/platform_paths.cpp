/*
 * Gives the Linux defaults for port and lock folder paths, and platform hooks that need little
 * work here: the whole-port lock is a no-op that always succeeds, and the scan probes ports 0 to
 * 127 in turn.
 */
#include "device/platform_paths.h"
#include "device/link.h"

#include <sys/stat.h>

namespace platform {

const char* DefaultDevicePathFormat()
{
    return "/dev/ttyACM%d";
}

const char* DefaultLockDirectory()
{
    return "/var/lock";
}

void EnsureLockDirectory(const char* directory)
{
    struct stat info;
    if (stat(directory, &info) != 0)
        mkdir(directory, 0755);
}

bool LockWholePort(int)
{
    return true;
}

void UnlockWholePort(int)
{}

bool TransferTimeoutIsOneBudget()
{
    return true;
}

int ScanForDevice(int (*probe)(int port))
{
    for (int port = 0; port <= MAX_PORT_NUMBER; ++port) {
        if (probe(port))
            return 1;
    }
    return 0;
}

}  // namespace platform
