// The three things the panel plays, each checked when it is made (as orvoctl
// checks its command line: the same code, so the same messages) and started
// once the strip listens.
#pragma once

#include <memory>
#include <string>

#include "orvoctl/function_table.h"
#include "orvoctl/panel/output_control.h"
#include "orvoctl/panel/strip_stream.h"

namespace orvoctl::panel {

// The option groups of play the panel leaves out: recordings come from its
// folder, and it plays until Stop (a table played once ends by time).
constexpr uint32_t kPanelLeftOut = kFile | kChannel | kLoop;

class PlayedSource {
public:
    virtual ~PlayedSource() = default;
    // "ecg at 72 beats/min", "afib_coarse at 90 beats/min", "MLII of 100s.hea"
    virtual std::string Describe() const = 0;
    // The divisor of the main channel the library applies (respiration).
    virtual double Attenuation() const { return 1.0; }
    virtual BeatSchedule Beats() const { return {}; }
    // Starts the output. Throws UsageError or DeviceError.
    virtual void Start() = 0;
    // Applies the request to what plays, without a restart; false when it
    // needs one (a new function, an option taken away, a rhythm).
    virtual bool ApplyLive(const PlayRequest&) { return false; }
    // After the output stopped: takes back what outlives a reset.
    virtual void Finish() {}
};

// Throws UsageError with orvoctl's message for anything that would not play.
std::unique_ptr<PlayedSource> MakePlayedSource(const PlayRequest& request, const std::string& recordingsDir);

// The recordings the panel offers: the regular files of the folder that
// record-info reads, by name ("" folder: none).
std::vector<std::string> RecordingNames(const std::string& recordingsDir);

}  // namespace orvoctl::panel
