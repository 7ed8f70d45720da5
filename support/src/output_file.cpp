#include "orvo_support/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvo::support {

namespace {

[[noreturn]] void Fail(const std::string& path, int error)
{
    throw FileError(path + ": " + std::strerror(error));
}

// Non-blocking: a FIFO planted where the file belongs fails at once instead of
// waiting for a reader, and anything else that is no regular file is refused.
void WriteNew(const std::string& path, const std::string& text, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        Fail(path, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileError(path + ": not a regular file");
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : EIO;
            ::close(fd);
            Fail(path, error);
        }
        done += static_cast<size_t>(wrote);
    }
    if (::close(fd) != 0)
        Fail(path, errno);
}

}  // namespace

void MakeFolder(const std::string& directory)
{
    if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST)
        Fail(directory, errno);
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw FileError(directory + ": not a folder");
}

void WriteFile(const std::string& path, const std::string& text)
{
    WriteNew(path, text, O_TRUNC);
}

void ReplaceFile(const std::string& path, const std::string& text)
{
    const std::string fresh = path + ".new";
    RemoveFile(fresh);  // left by a run that stopped half way, or planted
    WriteNew(fresh, text, O_EXCL);
    if (::rename(fresh.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(fresh.c_str());
        Fail(path, error);
    }
}

void RemoveFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        Fail(path, errno);
}

}  // namespace orvo::support
