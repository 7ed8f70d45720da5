/*
 * Maps simulator port numbers to device paths and lock-file paths and back, and validates the
 * user's path format and lock directory. A path format is a printf pattern with exactly one %d.
 * Prefix and Suffix split it at that %d. CandidatePorts globs the prefix and keeps only the names
 * that PortOfPath can turn back into a port in range. CheckPathFormat has to succeed before
 * Prefix, Suffix or DevicePath are used, because they rely on a single %d and a bounded length.
 */
#include "orvoctl/device_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvoctl/errors.h"

namespace orvoctl {

namespace {

constexpr size_t kDevicePathSize = 512;  // the library's path buffer
constexpr size_t kLockPathSize = 128;
// The lock file name is appended to the lock directory. CheckLockDir's length limit counts its
// widest form, with port 127.
constexpr const char* kLockName = "/korvalin.ACM%d.lock";

std::string Prefix(const Locations& locations)
{
    return locations.pathFormat.substr(0, locations.pathFormat.find("%d"));
}

std::string Suffix(const Locations& locations)
{
    return locations.pathFormat.substr(locations.pathFormat.find("%d") + 2);
}

bool PortOfPath(const Locations& locations, const std::string& path, int& port)
{
    const std::string prefix = Prefix(locations);
    const std::string suffix = Suffix(locations);
    // A match needs at least one character between the prefix and the suffix, so a path equal to
    // the bare prefix is refused.
    if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    port = std::stoi(digits);
    // Formatting the port again rejects spellings that snprintf never produces. With
    // /dev/ttyACM%d, "/dev/ttyACM07" parses to 7 but formats back as "/dev/ttyACM7", so it names
    // no port.
    return port <= kMaxPort && DevicePath(locations, port) == path;
}

}  // namespace

const char* DefaultPathFormat()
{
#ifdef __APPLE__
    return "/dev/cu.usbmodem%d";
#else
    return "/dev/ttyACM%d";
#endif
}

const char* DefaultLockDir()
{
#ifdef __APPLE__
    return "/private/var/korvalin/lock";
#else
    return "/var/lock";
#endif
}

void CheckPathFormat(const std::string& format)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // A lone % or any other conversion, including %%, is refused, so the port is the only
        // argument snprintf ever reads.
        if (i + 1 >= format.size() || format[i + 1] != 'd')
            throw UsageError("--path-format '" + format + "' may hold no conversion but one %d");
        ++conversions;
        ++i;
    }
    if (conversions != 1)
        throw UsageError("--path-format '" + format + "' must hold exactly one %d for the port number");
    // Dropping the two characters of %d and adding up to three digits must still leave room for
    // the terminator. A 510-character format gives 511 and passes; a 511-character one gives 512
    // and fails.
    if (format.size() - 2 + 3 >= kDevicePathSize)
        throw UsageError("--path-format is too long: at most " + std::to_string(kDevicePathSize - 2) + " characters");
}

void CheckLockDir(const std::string& directory)
{
    if (directory.empty())
        throw UsageError("--lock-dir needs a directory");
    // The widest lock name is 21 characters, so with the 128-byte limit the directory may have at
    // most 106.
    if (directory.size() + std::strlen("/korvalin.ACM127.lock") >= kLockPathSize)
        throw UsageError("--lock-dir is too long: at most " +
                         std::to_string(kLockPathSize - 1 - std::strlen("/korvalin.ACM127.lock")) + " characters");
}

std::string DevicePath(const Locations& locations, int port)
{
    char path[kDevicePathSize];
    std::snprintf(path, sizeof path, locations.pathFormat.c_str(), port);
    return path;
}

std::string LockFilePath(const Locations& locations, int port)
{
    char name[32];
    std::snprintf(name, sizeof name, kLockName, port);
    return locations.lockDir + name;
}

std::string CandidatePattern(const Locations& locations)
{
    return Prefix(locations) + "*";
}

std::vector<int> CandidatePorts(const Locations& locations)
{
    std::string pattern;
    // Glob metacharacters in the prefix are backslash-escaped so they match literally.
    // CandidatePattern returns the prefix unescaped.
    for (char c : Prefix(locations)) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '*';
    std::vector<int> ports;
    glob_t matches{};
    // No match, or a glob failure, leaves the list empty. globfree still runs on the
    // zero-initialised result.
    if (glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
        for (size_t i = 0; i < matches.gl_pathc; ++i) {
            int port = 0;
            if (PortOfPath(locations, matches.gl_pathv[i], port))
                ports.push_back(port);
        }
    }
    globfree(&matches);
    // The result is ascending and holds each port once.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

void CheckLockDirUsable(const std::string& directory)
{
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) {
        // A missing directory is created with mode 0755. Once mkdir succeeds, no type or
        // permission check follows.
        if (mkdir(directory.c_str(), 0755) != 0)
            throw DeviceError("the lock directory " + directory +
                              " does not exist and cannot be made: " + std::strerror(errno) + " (use --lock-dir)");
        return;
    }
    if (!S_ISDIR(info.st_mode))
        throw DeviceError("the lock directory " + directory + " is not a directory (use --lock-dir)");
    // Creating files inside the directory needs both write and search permission.
    if (access(directory.c_str(), W_OK | X_OK) != 0)
        throw DeviceError("cannot make lock files in " + directory + ": " + std::strerror(errno) +
                          " (use --lock-dir, or ask for write access)");
}

}  // namespace orvoctl
