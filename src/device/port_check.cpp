// ORVOCheckPort: what would keep the library off a port, found without
// claiming it or sending a byte.
#include "device/link.h"
#include "device/path_safety.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Formats the port's device path and stats it, following links; a missing path gives "no such
// port", another failure the system's error text, and anything but a character device is refused
// by its kind, e.g. "a regular file, not a terminal".
bool CheckDevicePath(int port, std::string& why)
{
    char path[DEVICE_PATH_SIZE];
    if (!FormatDevicePath(port, path, sizeof path)) {
        why = "the device path does not fit";
        return false;
    }
    struct stat info {};
    if (stat(path, &info) != 0) {
        why = errno == ENOENT ? "no such port" : std::strerror(errno);
        return false;
    }
    if (!S_ISCHR(info.st_mode)) {
        why = std::string(FileKind(info.st_mode)) + ", not a terminal";
        return false;
    }
    return true;
}

}  // namespace

extern "C" ORVO_API bool ORVOCheckPort(int port, char* text, size_t size)
{
    std::string why;
    // The lock file is checked only after the path passes, so why carries the first refusal found.
    const bool free = CheckDevicePath(port, why) && CheckLockFile(port, why);
    // snprintf cuts the reason to size - 1 characters and always ends it with a terminator.
    if (text != nullptr && size > 0)
        std::snprintf(text, size, "%s", why.c_str());
    return free;
}
