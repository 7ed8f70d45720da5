/*
 * Reads a whole regular file through a single descriptor. The file is opened without blocking and,
 * when asked, without following a link. It is then checked with fstat on that same descriptor, so
 * the type and size checks apply to the very file being read. Descriptor closes it on every way
 * out, including when Fail throws.
 */
#include "scoring/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scoring/error.h"

namespace orvo::score {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string ReadTextFile(const std::string& path, size_t maxBytes, bool followLinks)
{
    // Non-blocking: a FIFO put where a file belongs is refused at once.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW)));
    if (file.get() < 0)
        Fail(ORVOSCORE_E_OPEN, path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        Fail(ORVOSCORE_E_OPEN, path + ": not a regular file");
    // The size is checked before the buffer is allocated, so an outsized file costs no memory.
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes)
        Fail(ORVOSCORE_E_TOO_LARGE, path + ": " + std::to_string(info.st_size) + " bytes, more than the " +
                                        std::to_string(maxBytes) + " such a file may have");
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(file.get(), &text[done], text.size() - done);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(ORVOSCORE_E_OPEN, path + ": " + std::strerror(errno));
        if (got == 0)
            break;  // it shrank while being read: take what is there
        done += static_cast<size_t>(got);
    }
    // Keeps only the bytes actually read. A file that grew during the read is cut at the size
    // fstat reported.
    text.resize(done);
    return text;
}

// stat follows links and opens nothing, so a FIFO is reported as not regular without any wait.
bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace orvo::score
