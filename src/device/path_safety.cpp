#include "device/path_safety.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Links followed on the way to one folder before it counts as a loop.
constexpr int MAX_LINKS = 16;

bool TrustedOwner(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

bool WritableByOthers(const struct stat& info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
}

// Puts the components of path in front of those still to walk (the next one
// is the last element).
void PushComponents(const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        if (!name.empty() && name != ".")
            components.push_back(name);
        start = end + 1;
    }
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

bool ReadLink(const std::string& path, std::string& target)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return false;
    target.assign(buffer, static_cast<size_t>(length));
    return true;
}

// One entry on the way: its owner and, for a folder, who may write it.
bool EntryIsSafe(const std::string& path, const struct stat& info, std::string& why)
{
    if (!TrustedOwner(info.st_uid)) {
        why = path + " belongs to user " + std::to_string(info.st_uid) + ", who could replace it";
        return false;
    }
    if (S_ISLNK(info.st_mode))
        return true;
    if (!S_ISDIR(info.st_mode)) {
        why = path + " is " + FileKind(info.st_mode) + ", not a folder";
        return false;
    }
    if (WritableByOthers(info)) {
        why = path + " is writable by other users and has no sticky bit";
        return false;
    }
    return true;
}

}  // namespace

const char* FileKind(mode_t mode)
{
    struct Kind {
        mode_t type;
        const char* name;
    };
    static const Kind kinds[] = {
        {S_IFREG, "a regular file"},     {S_IFDIR, "a folder"},        {S_IFIFO, "a FIFO"},
        {S_IFSOCK, "a socket"},          {S_IFLNK, "a symbolic link"}, {S_IFBLK, "a block device"},
        {S_IFCHR, "a character device"},
    };
    for (const Kind& kind : kinds) {
        if ((mode & S_IFMT) == kind.type)
            return kind.name;
    }
    return "a file of unknown kind";
}

// Walks the folder's path as the system resolves it, link by link, and looks
// at every folder and link it passes.
bool FolderIsSafe(const std::string& folder, std::string& why)
{
    std::vector<std::string> pending;
    if (folder.empty() || folder[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            why = std::string("cannot tell where it is: ") + std::strerror(errno);
            return false;
        }
        PushComponents(folder, pending);
        PushComponents(cwd, pending);
    } else {
        PushComponents(folder, pending);
    }
    struct stat info;
    if (lstat("/", &info) != 0 || !EntryIsSafe("/", info, why))
        return false;
    std::string walked;  // the folder reached so far, without links ("" is the root)
    int links = 0;
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        if (name == "..") {
            walked.erase(walked.empty() ? 0 : walked.rfind('/'));
            continue;
        }
        const std::string path = walked + "/" + name;
        if (lstat(path.c_str(), &info) != 0) {
            why = "cannot look at " + path + ": " + std::strerror(errno);
            return false;
        }
        if (!EntryIsSafe(path, info, why))
            return false;
        if (!S_ISLNK(info.st_mode)) {
            walked = path;
            continue;
        }
        std::string target;
        if (++links > MAX_LINKS || !ReadLink(path, target)) {
            why = "cannot follow the link " + path;
            return false;
        }
        if (!target.empty() && target[0] == '/')
            walked.clear();
        PushComponents(target, pending);
    }
    return true;
}
