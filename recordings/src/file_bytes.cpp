/*
 * Reads and writes files through POSIX descriptors and works out file names. InputFile opens a
 * regular file read-only and keeps its size, and Read returns any byte range inside it or fails
 * with ORVOREC_E_TRUNCATED. OutputFile creates or truncates a file and writes whole buffers, and
 * Close reports a failed close as a write failure. ReadWholeFile and WriteFileBytes wrap these two
 * classes for whole files. ConfinedPath, DirectoryOf, BaseName and Suffix split paths at the last
 * '/' and '.', and the directory part keeps its slash so that directory + name joins directly.
 */
#include "recordings/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "recordings/error.h"

namespace orvo::rec {

InputFile::InputFile(const std::string& path) : path_(path)
{
    // Non-blocking, so that a FIFO (or a device) put where a file belongs is
    // refused at once instead of waiting for a writer that may never come.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        Fail(ORVOREC_E_OPEN, path + ": " + std::strerror(errno));
    struct stat info {};
    // A throwing constructor never runs the destructor, so the descriptor is closed here before
    // Fail. Directories, FIFOs and devices are refused as well.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        Fail(ORVOREC_E_OPEN, path + ": not a regular file");
    }
    size_ = info.st_size;
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Bytes InputFile::Read(int64_t offset, int64_t size) const
{
    // The test is written as size > size_ - offset rather than offset + size > size_, so the sum
    // cannot overflow. For example, with size_ 100, offset 90 and size 20, 20 > 10 fails.
    if (offset < 0 || size < 0 || offset > size_ || size > size_ - offset)
        Fail(ORVOREC_E_TRUNCATED, path_ + ": ends at byte " + std::to_string(size_) + ", needed " +
                                      std::to_string(size) + " bytes from byte " + std::to_string(offset));
    Bytes bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        // pread may return fewer bytes than asked, so the loop goes on from the byte it reached.
        // It reads at explicit offsets and never moves a shared file position.
        const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended before the range, for example because it shrank after
        // the size was taken. That is reported like any other failed read.
        if (got <= 0)
            Fail(ORVOREC_E_TRUNCATED, path_ + ": read failed at byte " + std::to_string(offset + done));
        done += static_cast<size_t>(got);
    }
    return bytes;
}

Bytes ReadWholeFile(const std::string& path, int64_t maxBytes)
{
    InputFile file(path);
    // The size limit is checked before any buffer is allocated.
    if (file.size() > maxBytes)
        Fail(ORVOREC_E_FORMAT, path + ": " + std::to_string(file.size()) + " bytes, more than the " +
                                   std::to_string(maxBytes) + " such a file may have");
    return file.Read(0, file.size());
}

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    // A link planted where the file goes is not written through.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, which is why ELOOP gets its own
    // message.
    if (fd_ < 0)
        Fail(ORVOREC_E_WRITE, path + ": " + (errno == ELOOP ? std::string("a symbolic link") : std::strerror(errno)));
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void OutputFile::Write(const void* data, size_t size)
{
    if (fd_ < 0)
        Fail(ORVOREC_E_WRITE, path_ + ": written after closing");
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Partial writes are resumed from the first unwritten byte, and EINTR is retried.
    while (size > 0) {
        const ssize_t done = ::write(fd_, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            Fail(ORVOREC_E_WRITE, path_ + ": write failed: " + std::strerror(errno));
        bytes += done;
        size -= static_cast<size_t>(done);
    }
}

void OutputFile::Close()
{
    if (fd_ < 0)
        return;
    // Setting fd_ to -1 before throwing means the destructor never closes the descriptor a second
    // time. A write error that only shows at close is reported here.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed)
        Fail(ORVOREC_E_WRITE, path_ + ": write failed");
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    OutputFile file(path);
    file.Write(bytes.data(), bytes.size());
    // Close is called explicitly so that a failed close throws. The destructor would close the
    // file silently.
    file.Close();
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ConfinedPath(const std::string& directory, const std::string& name, const std::string& where)
{
    // Only a bare file name is accepted; a name with any '/' is rejected, and so are "." and "..".
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        Fail(ORVOREC_E_OPEN, where + ": the file '" + name +
                                 "' must lie in the header's own folder (no folder part, no '..', no absolute path)");
    const std::string path = directory + name;
    // An empty directory means the current one, so "." is resolved instead.
    char* folder = ::realpath(directory.empty() ? "." : directory.c_str(), nullptr);
    char* target = ::realpath(path.c_str(), nullptr);
    const std::string inside = folder != nullptr ? std::string(folder) + "/" : std::string();
    // A target that realpath cannot resolve, such as a file that does not exist yet, passes this
    // test. A resolved target must begin with the resolved folder plus '/'.
    const bool confined = target == nullptr || (folder != nullptr && std::string(target).rfind(inside, 0) == 0);
    std::free(folder);
    std::free(target);
    if (!confined)
        Fail(ORVOREC_E_OPEN, where + ": the file '" + name + "' is a link leading out of the header's folder");
    return path;
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The directory keeps its trailing slash. For example, "rec/100.hea" gives "rec/", and a bare
    // name gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Suffix(const std::string& path)
{
    const std::string name = BaseName(path);
    const size_t dot = name.rfind('.');
    // A name that starts with its only dot, such as ".hea", has no suffix.
    if (dot == std::string::npos || dot == 0)
        return std::string();
    // The suffix is lower-cased, so "rec/100.HEA" gives "hea".
    std::string suffix = name.substr(dot + 1);
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix;
}

std::string WithoutSuffix(const std::string& path)
{
    const std::string suffix = Suffix(path);
    // The suffix and its dot are removed from the whole path. For example, "a/b.Edf" gives "a/b".
    return suffix.empty() ? path : path.substr(0, path.size() - suffix.size() - 1);
}

}  // namespace orvo::rec
