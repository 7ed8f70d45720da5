/*
 * Gives the fuzz targets exact-size heap copies of their input and scratch files holding exactly
 * the input's bytes. Scratch files are made on first use, one per suffix, kept in a static map for
 * the whole process and unlinked at exit by a handler registered before the first one is stored.
 * WriteScratchFile is WriteScratchFileNamed with the empty suffix. A file that cannot be created
 * or fully written aborts the process.
 */
#include "fuzz_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Scratch file paths by suffix ("" for WriteScratchFile's).
std::map<std::string, std::string>& ScratchPaths()
{
    static std::map<std::string, std::string> paths;
    return paths;
}

void RemoveScratchFiles()
{
    for (const auto& [suffix, path] : ScratchPaths())
        unlink(path.c_str());
}

// Memory-backed where possible: on a disk file system each truncation of a
// written file may wait for the disk (ext4 flushes it on close).
std::string ScratchDirectory()
{
    if (const char* directory = std::getenv("TMPDIR"))
        return directory;
    struct stat status {};
    if (stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

std::string CreateScratchFile(const std::string& suffix)
{
    std::string pattern = ScratchDirectory() + "/orvo-fuzz-XXXXXX" + suffix;
    // mkstemps fills the six X's and keeps the last suffix.size() characters, so ".edf" (4) stays
    // the file's extension.
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        std::perror("mkstemps");
        std::abort();
    }
    // Only the name is kept; each write reopens the file with O_TRUNC.
    close(fd);
    // The map is still empty here because the caller inserts after this returns, so the handler is
    // registered once.
    if (ScratchPaths().empty())
        std::atexit(RemoveScratchFiles);
    return pattern;
}

}  // namespace

std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    // The size check keeps memcpy off a null data pointer when size is 0.
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    return copy;
}

std::unique_ptr<char[]> ExactString(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> copy(new char[size + 1]);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    copy[size] = '\0';
    return copy;
}

const std::string& WriteScratchFile(const uint8_t* data, size_t size)
{
    return WriteScratchFileNamed(data, size, "");
}

const std::string& WriteScratchFileNamed(const uint8_t* data, size_t size, const std::string& suffix)
{
    auto found = ScratchPaths().find(suffix);
    if (found == ScratchPaths().end())
        found = ScratchPaths().emplace(suffix, CreateScratchFile(suffix)).first;
    const std::string& path = found->second;
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    size_t written = 0;
    // write may take fewer bytes than asked, so it loops; a zero or failed write leaves written
    // short and aborts below.
    while (fd >= 0 && written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    if (fd < 0 || written != size) {
        std::perror("scratch file");
        std::abort();
    }
    close(fd);
    // The reference points into a map node, which later inserts do not move.
    return path;
}

std::wstring WidePath(const std::string& path)
{
    std::wstring wide;
    // Each byte is widened as an unsigned char, with no UTF-8 decoding: byte 0xC3 becomes wide
    // character 0xC3.
    for (char c : path)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}
