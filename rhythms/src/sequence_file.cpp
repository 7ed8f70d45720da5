/*
 * Reads a whole sequence file into memory and refuses anything that is not a regular file or is
 * larger than kMaxSequenceBytes. The file is opened non-blocking, so opening a FIFO or device does
 * not wait. Its kind and size are checked through fstat on the same descriptor. A Descriptor
 * closes it on every exit, including the ones through Fail.
 */
#include "rhythms/sequence_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rhythms/error.h"

namespace orvo::rhy {

namespace {

// Words the kind of a non-regular file for the error message; any other mode gets the general
// wording.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Closes the descriptor when it leaves scope, so each Fail after the open still releases it;
// copying is deleted so it is closed only once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void TooLarge(const std::string& path)
{
    Fail(ORVORHY_E_SEQUENCE, path + ": larger than 4 MB");
}

}  // namespace

std::string ReadSequenceFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        Fail(ORVORHY_E_OPEN, path + ": cannot be read (" + std::strerror(errno) + ")");
    const Descriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        Fail(ORVORHY_E_OPEN, path + ": cannot be read (" + std::strerror(errno) + ")");
    if (!S_ISREG(status.st_mode))
        Fail(ORVORHY_E_OPEN, path + ": " + KindOf(status.st_mode) + ", not a sequence file");
    // The fstat size is checked first, so an oversized file is refused before the buffer is
    // allocated.
    if (status.st_size > static_cast<off_t>(kMaxSequenceBytes))
        TooLarge(path);
    // The file may grow while it is read: one byte beyond the limit tells.
    std::string text(kMaxSequenceBytes + 1, '\0');
    size_t length = 0;
    // Reads until the buffer holds limit + 1 bytes or read returns 0 at end of file; a short read
    // just loops for more.
    while (length < text.size()) {
        const ssize_t got = ::read(fd, &text[length], text.size() - length);
        // A read interrupted by a signal is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(ORVORHY_E_OPEN, path + ": cannot be read (" + std::strerror(errno) + ")");
        if (got == 0)
            break;
        length += static_cast<size_t>(got);
    }
    if (length > kMaxSequenceBytes)
        TooLarge(path);
    // Drops the unused tail of the buffer.
    text.resize(length);
    return text;
}

}  // namespace orvo::rhy
