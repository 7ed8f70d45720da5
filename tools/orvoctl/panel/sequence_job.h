// A test sequence run from the panel: a shipped one (by file name, from the
// sequences folder) or one uploaded as JSON text, played on a thread of its
// own with its report written into the panel's private folder.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvoctl/panel/output_control.h"

struct ORVORhySequence;

namespace orvoctl::panel {

// The .json files of the folder, by name, with their name, description and length.
nlohmann::json ListSequences(const std::string& directory);

class SequenceJob {
public:
    // reportRoot: a folder of this process's own, where run-N folders go.
    SequenceJob(OutputControl& output, std::string sequencesDir, std::string reportRoot);
    ~SequenceJob();

    // Reads and checks an uploaded sequence; it replaces the one uploaded
    // before. Throws UsageError with the library's message.
    nlohmann::json Upload(const std::string& json);
    // Starts a shipped sequence (file) or the uploaded one (file ""). Throws
    // UsageError when it does not read or another runs.
    void Run(const std::string& file);
    void Stop();
    // Joins a run that has ended.
    void Reap();
    nlohmann::json Status() const;

    // The folder of run n ("" when there is none).
    std::string RunFolder(int run) const;

private:
    void Play(ORVORhySequence* sequence, std::string folder);

    OutputControl& output_;
    std::string sequencesDir_;
    std::string reportRoot_;
    std::string uploaded_;  // the uploaded JSON text

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopAsked_{false};
    mutable std::mutex mutex_;  // guards what follows
    int runs_ = 0;
    std::string name_;
    int step_ = 0, stepCount_ = 0;
    double seconds_ = 0.0, totalSeconds_ = 0.0;
    std::string outcome_;  // "" while running
    std::string report_;   // "/report/N/index.html" once written
};

}  // namespace orvoctl::panel
