// The report of a sequence run: what liborvo streamed, as it comes, into
// recording.edf (EDF+) and recording.hea/.dat/.atr (WFDB) with every
// annotation; annotations.csv; one strip chart per step (SVG, the first 30 s
// of it); and index.html tying them together.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvo_rhythms.h"
#include "rhythms/plan.h"
#include "rhythms/sequence.h"

namespace orvo::rhy {

class Report {
public:
    // Creates the directory (and its parents) and the recording files; a
    // folder that holds a report is emptied of its files when options say
    // replace. Throws ORVORHY_E_WRITE (a file, a report not to be replaced).
    Report(const Sequence& sequence, const Plan& plan, const ORVORhyRunOptions& options);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The next count samples of the sequence, in mV (main as captured, DC).
    void Append(const double* main, const double* dc, int64_t count);
    // The wall-clock time a step began to play.
    void StepStarted(size_t step, std::time_t when);
    // Closes the recording and writes the rest. status: "complete", or why it
    // ended early. Returns the path of index.html. Throws ORVORHY_E_WRITE.
    std::string Finish(const std::string& status);

    int64_t samples() const { return written_; }
    int64_t annotationsWritten() const;
    int64_t beatsWritten() const;

private:
    void FlushStrip(size_t step);
    void CloseOpenEpisode();
    // The annotations of what was recorded, with a closing one of an early end.
    std::vector<ORVORecAnnotation> Written() const;
    void WriteAnnotationsCsv() const;
    void WriteIndex(const std::string& status) const;

    std::string directory_;
    const Sequence& sequence_;
    const Plan& plan_;
    ORVORecWriter* edf_ = nullptr;
    ORVORecWriter* wfdb_ = nullptr;
    int64_t written_ = 0;
    std::time_t started_;
    std::vector<std::time_t> stepStarted_;
    std::vector<bool> stripWritten_;
    std::vector<ORVORecAnnotation> closing_;
    std::vector<std::pair<std::string, std::string>> provenance_;
    // The current step's first samples, for its strip chart.
    size_t stripStep_ = 0;
    std::vector<double> stripMain_;
    std::vector<double> stripDc_;
};

}  // namespace orvo::rhy
