// The report's folder and the record of what ran: a folder that already holds
// a report is not written over unless asked (and then only that report's
// files go), a path that is a file is refused; the provenance a lab files
// with the report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "orvo_rhythms.h"
#include "rhythms/sequence.h"

namespace orvo::rhy {

// Throws ORVORHY_E_WRITE for a path that exists and is no folder, or a folder
// holding a report when replace is false; with replace removes the files a
// report and its score write (index.html, recording.*, annotations.csv,
// step-NNN.svg, score.*), nothing else.
void PrepareFolder(const std::string& directory, bool replace);

// Label and value: versions, the application, the device, the standard
// tables, the sequence's origin and SHA-256, the operator, the host.
std::vector<std::pair<std::string, std::string>> Provenance(const Sequence& sequence, const ORVORhyRunOptions& options);

}  // namespace orvo::rhy
