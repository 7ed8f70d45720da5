/*
 * Keeps one shared report, a port number and a text, behind a mutex: SetPortReport replaces both,
 * SetPortReportText only the text, and ORVOGetPortReport copies them out under the same lock.
 */
#include "device/port_report.h"
#include "orvo.h"

#include <cstdio>
#include <mutex>

namespace {

// Never destroyed: the connection thread may still report while the process exits.
struct PortReport {
    std::mutex mutex;
    int port = -1;
    std::string text;
};

PortReport& Report()
{
    static PortReport* report = new PortReport;
    return *report;
}

}  // namespace

void SetPortReport(int port, const std::string& text)
{
    std::lock_guard<std::mutex> guard(Report().mutex);
    Report().port = port;
    Report().text = text;
}

void SetPortReportText(const std::string& text)
{
    std::lock_guard<std::mutex> guard(Report().mutex);
    Report().text = text;
}

extern "C" ORVO_API int ORVOGetPortReport(int* port, char* text, size_t size)
{
    std::lock_guard<std::mutex> guard(Report().mutex);
    if (port != nullptr)
        *port = Report().port;
    if (text != nullptr && size > 0)
        std::snprintf(text, size, "%s", Report().text.c_str());
    // Returns the text's full length, so a result of size or more means the copy was cut; port
    // stays -1 until a report is set.
    return static_cast<int>(Report().text.size());
}
