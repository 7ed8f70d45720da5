// What the last probe of a port found: why the port was refused, or whose
// stale lock file it took over. The probe runs on the connection thread and
// reports nothing else; a host reads the text through ORVOGetPortReport().
#pragma once

#include <string>

// Replaces the report: the port it is about and the text ("" for nothing to say).
void SetPortReport(int port, const std::string& text);
// Keeps the port and replaces the text.
void SetPortReportText(const std::string& text);
