// Where the ports and the lock files are, as the library finds them: the
// device path format with its one %d, and the directory of the
// "korvalin.ACM%d.lock" files (the library tells what is in the way of a port).
#pragma once

#include <string>
#include <vector>

namespace orvoctl {

constexpr int kMaxPort = 127;

struct Locations {
    std::string pathFormat;  // e.g. "/dev/ttyACM%d"
    std::string lockDir;     // e.g. "/var/lock"
};

const char* DefaultPathFormat();
const char* DefaultLockDir();

// Throws UsageError unless the format has exactly one %d and no other
// conversion, and fits the library's path buffer.
void CheckPathFormat(const std::string& format);
// Throws UsageError when the directory is too long for the lock file path.
void CheckLockDir(const std::string& directory);

std::string DevicePath(const Locations& locations, int port);
std::string LockFilePath(const Locations& locations, int port);
// "/dev/ttyACM*": what the candidates are listed by.
std::string CandidatePattern(const Locations& locations);
// Port numbers of the existing paths that match the format, in order.
std::vector<int> CandidatePorts(const Locations& locations);

// Throws DeviceError when lock files cannot be made in the directory.
void CheckLockDirUsable(const std::string& directory);

}  // namespace orvoctl
