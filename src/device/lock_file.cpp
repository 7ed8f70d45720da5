// The lock file that keeps two processes off one port. It holds the owner's
// process id as 4 raw bytes; a file whose owner is gone is stale and replaced.
// The owner also holds flock on it, which settles races between claimers.
#include "device/link_state.h"
#include "device/platform_paths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class ClaimResult { Claimed, Refused, Retry };

// A process that exists but belongs to another user answers EPERM: it lives.
bool ProcessLives(int pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// True while path still names the file open on descriptor.
bool PathNamesFile(const char* path, int descriptor)
{
    struct stat named;
    struct stat open;
    return stat(path, &named) == 0 && fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Every process that claims or examines a lock file holds flock on it: the
// owner for as long as it owns the port, a claimer while it decides whether the
// file is stale. So of two processes that find one stale file, only the one
// that holds it removes it, and a removal never hits a newer owner's file.
ClaimResult TryClaim(const char* path)
{
    const int descriptor = open(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (descriptor >= 0) {
        // Blocking: a claimer that looks at the new file lets go at once.
        flock(descriptor, LOCK_EX);
        const int pid = static_cast<int>(getpid());
        if (write(descriptor, &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid)) {
            g_nLockFile = descriptor;
            return ClaimResult::Claimed;
        }
        unlink(path);
        close(descriptor);
        return ClaimResult::Refused;
    }
    if (errno != EEXIST)
        return ClaimResult::Refused;

    const int existing = open(path, O_RDWR);
    if (existing < 0)
        return errno == ENOENT ? ClaimResult::Retry : ClaimResult::Refused;
    if (flock(existing, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(existing);  // its owner, or another claimer, holds it
        return ClaimResult::Refused;
    }
    int owner = 0;
    const ssize_t got = read(existing, &owner, sizeof owner);
    ClaimResult result = ClaimResult::Retry;
    if (got < static_cast<ssize_t>(sizeof owner))
        result = ClaimResult::Retry;  // unreadable owner: the file stays and blocks the port
    else if (ProcessLives(owner))
        result = ClaimResult::Refused;
    else if (PathNamesFile(path, existing))
        unlink(path);  // stale: its owner is gone
    close(existing);
    return result;
}

}  // namespace

bool LockDeviceFile(int port)
{
    char path[LOCK_PATH_SIZE];
    if (!FormatLockFilePath(port, path, sizeof path))
        return false;
    std::memcpy(g_szLockFilePath, path, sizeof path);

    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (TryClaim(path)) {
        case ClaimResult::Claimed:
            return true;
        case ClaimResult::Refused:
            return false;
        case ClaimResult::Retry:
            break;
        }
    }
    return false;
}

void UnlockDeviceFile()
{
    if (g_nLockFile < 0)
        return;
    // Removed while still held, so no claimer finds it unheld with our id.
    unlink(g_szLockFilePath);
    close(g_nLockFile);
    g_nLockFile = -1;
    g_szLockFilePath[0] = '\0';
}

void UnlockDevice()
{
    UnlockDeviceFile();
    const long descriptor = g_hDevice.load();
    if (descriptor != -1)
        platform::UnlockWholePort(static_cast<int>(descriptor));
}
