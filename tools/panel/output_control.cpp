/*
 * Owns the device's output for the panel. Play turns a request into a played source, stops what
 * was playing, restarts the strip and its ring capture, and starts the source. Watch notices a
 * lost device or an output that ended; Suspend and Resume hand the device to a sequence and back;
 * Status reports it all. mutex_ serialises these operations, while statusMutex_ guards connected_,
 * what_ and note_ so that Status and connected() can read them while mutex_ is held; where both
 * are taken, mutex_ comes first.
 */
#include "orvoctl/panel/output_control.h"

#include <cstdio>

#include "orvo.h"
#include "orvo_recordings.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/panel/played_sources.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl::panel {

namespace {

nlohmann::json DeviceFacts(const Session& session)
{
    MODEL_INFORMATION model{};
    HW_INFORMATION hardware{};
    const bool known = ORVOGetDeviceInformation(&model) && ORVOGetHWInformation(&hardware);
    const int v = ORVOGetVersion();
    nlohmann::json facts = {
        {"port", session.devicePath()},
        {"serialNumber", ORVOGetSerialNumber()},
        {"library", std::to_string((v >> 24) & 0xFF) + "." + std::to_string((v >> 16) & 0xFF) + "." +
                        std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF)},
#ifdef ORVOCTL_STAND_IN_TABLES
        {"standInTables", true},
#else
        {"standInTables", false},
#endif
    };
    // Model and hardware are added only when both queries succeed. The model code is taken as
    // exactly two characters.
    if (known) {
        facts["model"] = std::string(model.ModelCode, 2);
        facts["hardware"] = {hardware.HwInfo0, hardware.HwInfo1, hardware.HwInfo2, hardware.HwInfo3, hardware.HwInfo4};
    }
    return facts;
}

}  // namespace

struct OutputControl::Playing {
    std::unique_ptr<PlayedSource> source;
};

PlayRequest ParsePlayRequest(const nlohmann::json& body)
{
    PlayRequest request;
    // body.value gives null for a missing key, so a missing kind or name fails the string test
    // just as a wrong type does.
    if (!body.is_object() || !body.value("kind", nlohmann::json()).is_string() ||
        !body.value("name", nlohmann::json()).is_string())
        throw UsageError("a request names the kind and the name of what to play");
    request.kind = body["kind"];
    request.name = body["name"];
    if (body.contains("options")) {
        if (!body["options"].is_object())
            throw UsageError("the options of a request are names with their values");
        for (const auto& [name, value] : body["options"].items()) {
            // Values stay text, as in {"options": {"--x": "1"}}, and are passed on unconverted as
            // option text.
            if (!value.is_string())
                throw UsageError("the value of " + name + " is text, as on the command line");
            request.options[name] = value.get<std::string>();
        }
    }
    return request;
}

OutputControl::OutputControl(Session& session, StripStream& strip, std::string recordingsDir)
    : session_(session), strip_(strip), recordingsDir_(std::move(recordingsDir)), source_(MakeRingCaptureSource()),
      device_(DeviceFacts(session))
{
    // Attached for the object's lifetime; the destructor detaches it.
    AttachStreamMonitor();
}

OutputControl::~OutputControl()
{
    // Holding the lock keeps Play and Watch out while the output is torn down. source_->Stop and
    // the detach run even when the stop throws.
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        if (connected())
            StopLocked();
    } catch (const std::exception& error) {  // the device did not take the stop: the port goes all the same
        std::fprintf(stderr, "orvoctl: %s\n", error.what());
    }
    source_->Stop();
    DetachStreamMonitor();
}

void OutputControl::Check(const PlayRequest& request) const
{
    // Builds a source only so that a bad request throws, then drops it at once, without taking the
    // lock.
    MakePlayedSource(request, recordingsDir_);
}

std::string OutputControl::Play(const PlayRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // note_ holds the reason the connection went, as set by MarkLost.
    if (!connected())
        throw DeviceError("not connected: " + note_);
    if (suspended_)
        throw UsageError("a sequence is running: stop it first");
    // When the playing source accepts the request in place, it keeps playing without a restart and
    // only its description changes.
    if (playing_ && playing_->source->ApplyLive(request)) {
        std::lock_guard<std::mutex> status(statusMutex_);
        what_ = playing_->source->Describe();
        return what_;
    }
    // Built before the old output stops, so a request that cannot be made leaves the current
    // output playing.
    auto source = MakePlayedSource(request, recordingsDir_);
    StopLocked();
    // The strip restarts before the source starts, so its samples begin with the new output.
    StartStrip(source->Attenuation(), source->Beats());
    try {
        source->Start();
    } catch (...) {
        // On a failed start, the ring capture and the output are switched off and the new source
        // is finished. playing_ stays empty because StopLocked cleared it.
        source_->Stop();
        ORVOSetOutputFunction(FUNC_OFF);
        source->Finish();
        throw;
    }
    // The stall clock counts from this start, not from the last sample of the previous output.
    RestartStallClock();
    playing_ = std::make_unique<Playing>(Playing{std::move(source)});
    std::lock_guard<std::mutex> status(statusMutex_);
    what_ = playing_->source->Describe();
    note_.clear();
    return what_;
}

void OutputControl::StartStrip(double attenuation, BeatSchedule beats)
{
    strip_.Restart(std::move(beats));
    // The callback captures this, so source_ must be stopped before the object goes away, as the
    // destructor does.
    source_->Start(attenuation, [this](const LiveSamples& samples) { strip_.Push(samples); });
}

void OutputControl::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connected())
        StopLocked();
}

// The caller holds mutex_. The ring capture stops even when nothing plays.
void OutputControl::StopLocked()
{
    source_->Stop();
    if (!playing_)
        return;
    StopStreaming();
    playing_->source->Finish();
    playing_.reset();
    std::lock_guard<std::mutex> status(statusMutex_);
    what_.clear();
}

void OutputControl::Watch()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // While a sequence runs the device, nothing is checked.
    if (!connected() || suspended_)
        return;
    try {
        session_.CheckStillThere();
        if (!playing_)
            return;
        // The output ended by itself: the source is finished, and note_ names what ended, read
        // from what_ before what_ is cleared.
        if (!ORVOIsPlaying()) {
            source_->Stop();
            playing_->source->Finish();
            playing_.reset();
            std::lock_guard<std::mutex> status(statusMutex_);
            note_ = "the output of " + what_ + " ended";
            what_.clear();
            return;
        }
        ThrowIfStalled();
    } catch (const DeviceLost& lost) {
        MarkLost(lost.what());
    }
}

void OutputControl::MarkLost(const std::string& message)
{
    // The session is abandoned and the source is dropped without Finish. With connected_ false,
    // Play and Suspend then throw with note_ as the reason.
    session_.Abandon();
    source_->Stop();
    playing_.reset();
    std::lock_guard<std::mutex> status(statusMutex_);
    connected_ = false;
    what_.clear();
    note_ = message;
}

void OutputControl::Suspend()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected())
        throw DeviceError("not connected: " + note_);
    if (suspended_)
        throw UsageError("a sequence is running already");
    StopLocked();
    // The monitor stays detached until Resume, and Play refuses while suspended_ is set.
    DetachStreamMonitor();
    suspended_ = true;
}

void OutputControl::Resume()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Does not check the connection; it only re-attaches the monitor and clears suspended_.
    AttachStreamMonitor();
    suspended_ = false;
}

bool OutputControl::connected() const
{
    std::lock_guard<std::mutex> status(statusMutex_);
    return connected_;
}

nlohmann::json OutputControl::Status() const
{
    nlohmann::json status = device_;
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        status["connected"] = connected_;
        status["playing"] = what_;
        status["note"] = note_;
    }
    status["streamedSeconds"] = StreamedSeconds();
    // Streamed seconds times the stream's fixed rate, truncated: 2.5 s at R samples/s gives 2.5·R
    // samples.
    status["samplesPlayed"] = static_cast<int64_t>(StreamedSeconds() * ORVO_STREAM_SAMPLES_PER_S);
    status["stripSamples"] = source_->Delivered();
    status["stripMissed"] = source_->Missed();
    // What the library saw go wrong: requests that came late (the device may
    // have run out of samples), and a played recording's ring running dry.
    ORVOStreamStatus stream{};
    ORVOGetStreamStatus(&stream);
    status["lateRequests"] = stream.lateRequests;
    ORVORecPlayStatus played{};
    // 0 when the library returns no play status.
    status["ringUnderruns"] = ORVORecGetPlayStatus(&played) == ORVOREC_OK ? played.underruns : 0;
    return status;
}

}  // namespace orvoctl::panel
