// The lock file that keeps two processes off one port. It holds the owner's
// process id as 4 raw bytes, and the owner holds flock on it for as long as it
// owns the port. A lock file whose flock nobody holds is stale, whoever it
// names (a dead process, PID 1, nobody): the port's own flock is the real
// claim, and the claimer holds that already. A stale file is taken over.
//
// A lock file is written whole under a name of its own (flocked, holding the
// id) and only then linked under the lock file's name, so a claimer never
// finds an unheld file of a living owner.
//
// Lock folders may be writable by other users (/var/lock): a folder that
// someone else could replace is refused, and a lock file is opened without
// following a link and without waiting (a FIFO cannot block), read only when
// it is a regular file, and then no more than the id.
#include "device/link_state.h"
#include "device/path_safety.h"
#include "device/platform_paths.h"
#include "device/port_report.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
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
    return lstat(path, &named) == 0 && fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

std::string Errno()
{
    return std::strerror(errno);
}

enum class MakeResult { Made, Exists, Failed };

// Writes the lock file under "<path>.<pid>", flocked and holding this
// process's id, then links it in as path.
MakeResult MakeLockFile(const char* path, HeldLockFile& held, std::string& why)
{
    const std::string draft = std::string(path) + "." + std::to_string(getpid());
    unlink(draft.c_str());  // left by an earlier process with this id, which is gone
    const int descriptor = open(draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        why = "cannot make the lock file " + draft + ": " + Errno();
        return MakeResult::Failed;
    }
    flock(descriptor, LOCK_EX | LOCK_NB);  // nobody else knows the file yet
    const int pid = static_cast<int>(getpid());
    MakeResult result = MakeResult::Made;
    if (write(descriptor, &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) {
        why = "cannot write the lock file " + draft + ": " + Errno();
        result = MakeResult::Failed;
    } else if (link(draft.c_str(), path) != 0) {
        result = errno == EEXIST ? MakeResult::Exists : MakeResult::Failed;
        why = "cannot make the lock file " + std::string(path) + ": " + Errno();
    }
    unlink(draft.c_str());
    if (result != MakeResult::Made) {
        close(descriptor);
        return result;
    }
    held.descriptor = descriptor;
    std::snprintf(held.path, sizeof held.path, "%s", path);
    return result;
}

// Opens an existing lock file to look at it; -1 with why empty when it is gone.
int OpenExisting(const char* path, std::string& why)
{
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP)
            why = "the lock file " + std::string(path) + " is a symbolic link (remove it if no program uses the port)";
        else if (errno != ENOENT)
            why = "cannot open the lock file " + std::string(path) + ": " + Errno();
        return -1;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "the lock file " + std::string(path) + " is " + FileKind(info.st_mode) +
              ", not a regular file (remove it if no program uses the port)";
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// The id an existing lock file holds: its first 4 bytes, nothing more.
bool ReadOwner(int descriptor, int& owner)
{
    int value = 0;
    if (pread(descriptor, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        return false;
    owner = value;
    return true;
}

std::string OwnerName(bool named, int owner)
{
    return named ? "process " + std::to_string(owner) : "an unknown process";
}

std::string InUse(bool named, int owner, const char* path)
{
    return "in use by " + OwnerName(named, owner) + " (lock file " + path + ")";
}

// Whether another process holds the lock file; operation is the flock this
// one takes to find out (it keeps it when it gets it).
bool HeldElsewhere(int descriptor, int operation, bool named, int owner)
{
    if (flock(descriptor, operation | LOCK_NB) == 0)
        return false;
    // Where flock does not work, a living owner is the sign of a claim.
    return errno == EWOULDBLOCK || (named && ProcessLives(owner));
}

// The port's lock file path, once its folder exists and was found safe.
bool SafeLockFilePath(int port, char* path, size_t size, std::string& why)
{
    const std::string directory = LockDirectory();
    platform::EnsureLockDirectory(directory.c_str());
    if (!FolderIsSafe(directory, why)) {
        why = "the lock folder " + directory + " is not safe: " + why;
        return false;
    }
    if (!FormatLockFilePathIn(directory, port, path, size)) {
        why = "the lock folder's name is too long";
        return false;
    }
    return true;
}

// Looks at the lock file that stands in the way: held (refused) or stale
// (removed, so that the next attempt can make it anew; takeover says whose it
// was). Every claimer holds flock while it looks, so of two that find one
// stale file only one removes it, and never a newer owner's file.
ClaimResult ExamineExisting(const char* path, std::string& takeover, std::string& why)
{
    const int existing = OpenExisting(path, why);
    if (existing < 0)
        return why.empty() ? ClaimResult::Retry : ClaimResult::Refused;
    int owner = 0;
    const bool named = ReadOwner(existing, owner);
    if (HeldElsewhere(existing, LOCK_EX, named, owner)) {
        why = InUse(named, owner, path);
        close(existing);
        return ClaimResult::Refused;
    }
    ClaimResult result = ClaimResult::Retry;
    if (PathNamesFile(path, existing)) {
        if (unlink(path) == 0) {
            takeover = "took over the lock file " + std::string(path) +
                       (named ? " of process " + std::to_string(owner) + ", which did not hold the port"
                              : ", which named no process");
        } else if (errno != ENOENT) {
            why = "cannot remove the stale lock file " + std::string(path) + " of " + OwnerName(named, owner) + ": " +
                  Errno();
            result = ClaimResult::Refused;
        }
    }
    close(existing);
    return result;
}

ClaimResult TryClaim(const char* path, HeldLockFile& held, std::string& takeover, std::string& why)
{
    switch (MakeLockFile(path, held, why)) {
    case MakeResult::Made:
        return ClaimResult::Claimed;
    case MakeResult::Failed:
        return ClaimResult::Refused;
    case MakeResult::Exists:
        why.clear();
        break;
    }
    return ExamineExisting(path, takeover, why);
}

}  // namespace

bool ClaimLockFile(int port, HeldLockFile& held)
{
    char path[LOCK_PATH_SIZE];
    std::string why;
    if (!SafeLockFilePath(port, path, sizeof path, why)) {
        SetPortReportText(why);
        return false;
    }
    std::string takeover;
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (TryClaim(path, held, takeover, why)) {
        case ClaimResult::Claimed:
            SetPortReportText(takeover);
            return true;
        case ClaimResult::Refused:
            SetPortReportText(why);
            return false;
        case ClaimResult::Retry:
            break;
        }
    }
    SetPortReportText("the lock file " + std::string(path) + " changed while it was claimed");
    return false;
}

bool CheckLockFile(int port, std::string& text)
{
    char path[LOCK_PATH_SIZE];
    text.clear();
    if (!SafeLockFilePath(port, path, sizeof path, text))
        return false;
    const int existing = OpenExisting(path, text);
    if (existing < 0)
        return text.empty();
    int owner = 0;
    const bool named = ReadOwner(existing, owner);
    const bool held = HeldElsewhere(existing, LOCK_SH, named, owner);
    close(existing);
    text = held ? InUse(named, owner, path)
                : "the lock file " + std::string(path) + " of " + OwnerName(named, owner) +
                      " is stale (nobody holds it) and is taken over";
    return !held;
}

void ReleaseLockFile(HeldLockFile& held)
{
    if (held.descriptor < 0)
        return;
    // Removed while still held, so no claimer finds it unheld with our id.
    unlink(held.path);
    close(held.descriptor);
    held.descriptor = -1;
    held.path[0] = '\0';
}

HeldLockFile TakeHeldLockFile()
{
    HeldLockFile held;
    held.descriptor = g_nLockFile;
    std::memcpy(held.path, g_szLockFilePath, sizeof held.path);
    g_nLockFile = -1;
    g_szLockFilePath[0] = '\0';
    return held;
}

void KeepHeldLockFile(HeldLockFile& held)
{
    g_nLockFile = held.descriptor;
    std::memcpy(g_szLockFilePath, held.path, sizeof g_szLockFilePath);
    held.descriptor = -1;
    held.path[0] = '\0';
}

bool LockDeviceFile(int port)
{
    HeldLockFile held;
    if (!ClaimLockFile(port, held))
        return false;
    KeepHeldLockFile(held);
    return true;
}

void UnlockDeviceFile()
{
    HeldLockFile held = TakeHeldLockFile();
    ReleaseLockFile(held);
}
