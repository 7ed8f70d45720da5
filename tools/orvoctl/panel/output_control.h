// What the panel plays: an output function with its options, a rhythm of
// the rhythm library, or a recording of the panel's folder. Every request is
// checked as orvoctl checks its command line (the same code, so the same
// message); a change while the same thing plays applies live where the
// library allows, else the output restarts.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "orvoctl/panel/live_source.h"
#include "orvoctl/panel/strip_stream.h"

namespace orvoctl {
class Session;
}

namespace orvoctl::panel {

struct PlayRequest {
    std::string kind;                            // "function", "rhythm" or "recording"
    std::string name;                            // "ecg", "afib_coarse", "100s.hea"
    std::map<std::string, std::string> options;  // "--bpm": "72"; rhythms: "bpm": "72"; flags: ""
};

// Throws UsageError for a body that is not such a request.
PlayRequest ParsePlayRequest(const nlohmann::json& body);

class OutputControl {
public:
    OutputControl(Session& session, StripStream& strip, std::string recordingsDir);
    ~OutputControl();

    // Throws UsageError (orvoctl's message) or DeviceError; plays nothing.
    void Check(const PlayRequest& request) const;
    // Starts it, or changes what plays; returns what plays ("ecg at 72 beats/min").
    std::string Play(const PlayRequest& request);
    void Stop();

    // From the panel's main loop: notices a lost device and an output that ended.
    void Watch();

    // A sequence run takes the stream and the library's capture while it
    // lasts: the output stops and the strip pauses.
    void Suspend();
    void Resume();

    bool connected() const;
    nlohmann::json Status() const;

private:
    struct Playing;
    void StopLocked();
    void StartStrip(double attenuation, BeatSchedule beats);
    void MarkLost(const std::string& message);

    Session& session_;
    StripStream& strip_;
    std::string recordingsDir_;
    std::unique_ptr<LiveSource> source_;
    nlohmann::json device_;

    mutable std::mutex mutex_;  // one change of output at a time
    std::unique_ptr<Playing> playing_;
    bool suspended_ = false;

    mutable std::mutex statusMutex_;  // what Status reads, never held across a library call
    bool connected_ = true;
    std::string what_;  // what plays, "" when nothing
    std::string note_;  // why the output ended or the device went away
};

}  // namespace orvoctl::panel
