// index.html of a report: the sequence, the run, the files, and each step
// with its parameters, times and strip chart.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "rhythms/plan.h"
#include "rhythms/sequence.h"

namespace orvo::rhy {

struct ReportPage {
    const Sequence& sequence;
    const Plan& plan;
    std::time_t started;
    const std::vector<std::time_t>& stepStarted;  // 0: not played
    const std::vector<bool>& stripWritten;
    int64_t samples;  // recorded
    std::string status;
    const std::vector<std::pair<std::string, std::string>>& provenance;  // what ran where, by whom
};

// "step-007.svg"
std::string StripFileName(size_t step);

// Throws ORVORHY_E_WRITE.
void WriteReportPage(const ReportPage& page, const std::string& path);

}  // namespace orvo::rhy
