/*
 * Converts an SVG picture to PNG or PDF by running rsvg-convert, found on PATH, as a child
 * process. The renderer writes into a new file made next to the picture. A rename then puts that
 * file at the picture's path. The new file is removed on any failure.
 */
#include "orvoctl/picture_converter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "orvoctl/errors.h"

extern char** environ;

namespace orvoctl {

namespace {

constexpr const char* kRenderer = "rsvg-convert";

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    // Also needs execute permission for this process, not just a plain file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

const char* FormatName(PictureFormat format)
{
    return format == PictureFormat::Png ? "png" : "pdf";
}

}  // namespace

// Searches PATH in order. An empty entry means the current folder, so "/usr/bin::/bin" tries
// /usr/bin, then ".", then /bin. An unset PATH or no match gives "".
std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return "";
    const std::string directories = path;
    size_t start = 0;
    for (;;) {
        const size_t colon = directories.find(':', start);
        std::string directory =
            directories.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (directory.empty())
            directory = ".";
        const std::string candidate = directory + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
        if (colon == std::string::npos)
            return "";
        start = colon + 1;
    }
}

// Runs before any file is made, so a missing renderer leaves nothing behind.
void CheckRenderer(PictureFormat format)
{
    if (FindOnPath(kRenderer).empty())
        throw DeviceError(std::string(format == PictureFormat::Png ? "a PNG" : "a PDF") + " needs " + kRenderer +
                          " (Debian package librsvg2-bin), which is not on PATH; install it, or write an SVG with "
                          "--out FILE.svg");
}

namespace {

// The renderer opens its output itself and would follow a link planted where
// the picture goes: it writes into a file of our own making beside it, which
// then replaces whatever stands at the picture's path (a link included).
std::string MakePrivateFile(const std::string& picturePath)
{
    std::string path = picturePath + ".XXXXXX";
    // mkstemp replaces the X's and creates the file itself with mode 0600; fchmod then makes it
    // readable by all, as a picture would be.
    const int fd = mkstemp(path.data());
    if (fd < 0)
        throw DeviceError("cannot write " + picturePath + ": " + std::strerror(errno));
    fchmod(fd, 0644);
    close(fd);
    return path;
}

void Render(const std::string& svgPath, const std::string& outputPath, const std::string& picturePath,
            PictureFormat format, double dpi)
{
    const std::string renderer = FindOnPath(kRenderer);
    std::vector<std::string> words = {kRenderer, "--format", FormatName(format)};
    if (format == PictureFormat::Png) {
        // Only PNG gets a resolution, cut to a whole number: 150.7 dpi becomes 150.
        const std::string dots = std::to_string(static_cast<int>(dpi));
        words.insert(words.end(), {"--dpi-x", dots, "--dpi-y", dots});
    }
    words.insert(words.end(), {"--output", outputPath, svgPath});
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, renderer.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw DeviceError("cannot start " + renderer + ": " + std::strerror(errno));
    int status = 0;
    // Waits again if a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Exiting by a signal counts as failure, as does any nonzero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw DeviceError(renderer + " could not render " + picturePath);
}

}  // namespace

void ConvertSvg(const std::string& svgPath, const std::string& picturePath, PictureFormat format, double dpi)
{
    CheckRenderer(format);
    const std::string fresh = MakePrivateFile(picturePath);
    try {
        Render(svgPath, fresh, picturePath, format, dpi);
        // rename replaces the entry at the picture's path in one step; a link there is replaced
        // itself, not the file it points to.
        if (rename(fresh.c_str(), picturePath.c_str()) != 0)
            throw DeviceError("cannot write " + picturePath + ": " + std::strerror(errno));
    } catch (...) {
        // Removes the temporary file on any error, then passes the error on.
        unlink(fresh.c_str());
        throw;
    }
}

}  // namespace orvoctl
