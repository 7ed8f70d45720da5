/*
 * Decides whether a report may be written into a folder, and removes only the files a report
 * itself writes, only when replacing is allowed. It also gathers the provenance rows for the
 * report's summary table from the library, the device, the sequence, the options and the host.
 */
#include "rhythms/report_folder.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif

#include "orvo.h"
#include "rhythms/error.h"

namespace orvo::rhy {

namespace {

namespace fs = std::filesystem;

// Only these names and the step charts count as a report. Other files in the folder are never
// removed.
constexpr const char* kReportFiles[] = {"index.html",    "recording.edf", "recording.hea",
                                        "recording.dat", "recording.atr", "annotations.csv",
                                        "score.html",    "score.json",    "score-disagreements.csv"};

bool IsStepChart(const std::string& name)
{
    // Matches step-NNN.svg, the 12-character name StripFileName gives steps 1..999. Only the
    // prefix and the suffix are checked.
    return name.size() == 12 && name.compare(0, 5, "step-") == 0 && name.compare(8, 4, ".svg") == 0;
}

bool IsReportFile(const std::string& name)
{
    for (const char* file : kReportFiles)
        if (name == file)
            return true;
    return IsStepChart(name);
}

std::string Version()
{
    // Four bytes, most significant first: 0x01020304 reads 1.2.3.4.
    const auto v = static_cast<unsigned>(ORVOGetVersion());
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24 & 0xff, v >> 16 & 0xff, v >> 8 & 0xff, v & 0xff);
    return text;
}

// Linux numbers the pseudo-terminals' slaves 136..143: the virtual
// simulator publishes one; a real simulator is a USB serial device.
std::string DeviceKind()
{
    struct stat status {};
    const long fd = ORVOGetDeviceHandle();
    // No handle, or an fstat that fails, reads as no device.
    if (fd < 0 || fstat(static_cast<int>(fd), &status) != 0)
        return "not connected";
#if defined(__linux__)
    const unsigned number = major(status.st_rdev);
    if (S_ISCHR(status.st_mode) && number >= 136 && number <= 143)
        return "virtual (orvo-sim, on a pseudo-terminal)";
    return "a real device (a serial device, not a pseudo-terminal)";
#else
    return "a serial port (real or virtual is not told on this system)";
#endif
}

std::string HardwareInformation()
{
    HW_INFORMATION info{};
    if (!ORVOGetHWInformation(&info))
        return "not given";
    char text[96];
    std::snprintf(text, sizeof text, "%u %u %u %u %u (ORVOGetHWInformation)", info.HwInfo0, info.HwInfo1, info.HwInfo2,
                  info.HwInfo3, info.HwInfo4);
    return text;
}

std::string Host()
{
    char name[256] = {};
    // One byte is held back and the buffer starts zeroed, so a truncated name still ends in a
    // zero.
    if (gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

}  // namespace

void PrepareFolder(const std::string& directory, bool replace)
{
    std::error_code error;
    // symlink_status does not follow a link, so a link at the path is not a folder and fails.
    const fs::file_status status = fs::symlink_status(directory, error);
    // A missing folder is left for the caller to create.
    if (!fs::exists(status))
        return;
    if (!fs::is_directory(status))
        Fail(ORVORHY_E_WRITE, directory + ": not a folder (the report is a folder of files)");
    std::vector<fs::path> report;
    for (const auto& entry : fs::directory_iterator(directory, error))
        if (IsReportFile(entry.path().filename().string()))
            report.push_back(entry.path());
    // A folder with no report files, empty or not, is used as it is.
    if (report.empty())
        return;
    if (!replace)
        Fail(ORVORHY_E_WRITE,
             directory + ": holds a report already (replace it with --force, or choose another folder)");
    // The old report's files are removed only after the refusal check, and each failure names its
    // file.
    for (const fs::path& file : report)
        if (!fs::remove(file, error))
            Fail(ORVORHY_E_WRITE, file.string() + ": " + error.message());
}

std::vector<std::pair<std::string, std::string>> Provenance(const Sequence& sequence, const ORVORhyRunOptions& options)
{
    // A null or empty option string shows the fallback text.
    const auto text = [](const char* value, const char* otherwise) {
        return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(otherwise);
    };
    // The serial number is asked for only while a device is connected.
    const char* serial = ORVOIsConnected() ? ORVOGetSerialNumber() : "";
    return {
        {"Libraries",
         "liborvo " + Version() + ", liborvo_rhythms " ORVORHY_VERSION " with the liborvo_recordings of its build"},
        {"Application", text(options.application, "not given")},
        {"Device", DeviceKind()},
        {"Serial number", serial[0] != '\0' ? serial : "not connected"},
        {"Hardware information", HardwareInformation()},
        {"Standard tables", ORVORHY_STANDARD_TABLES},
        {"Sequence", sequence.origin},
        {"Sequence SHA-256", sequence.sha256},
        {"Operator", text(options.operatorName, "not given")},
        {"Host", Host()},
    };
}

}  // namespace orvo::rhy
