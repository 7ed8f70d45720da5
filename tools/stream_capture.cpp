#include "orvoctl/stream_capture.h"

#include <cstdio>

#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/progress.h"
#include "orvoctl/recording_source.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

constexpr double kStopSeconds = 1.0;  // to stop the capture once the device is gone

bool EndsWithCsv(const std::string& path)
{
    return path.size() >= 4 &&
           (path.compare(path.size() - 4, 4, ".csv") == 0 || path.compare(path.size() - 4, 4, ".CSV") == 0);
}

// After a failure: writes what was captured, saying so, and lets the failure
// go on (a write error is printed, not thrown).
void KeepCapture(StreamCapture& capture, const ORVORecord* source, const ORVORecPlayInfo* played)
{
    ClearProgressLine();
    try {
        if (capture.Stop() == 0)
            return;
        capture.Write(source, played);
        std::fprintf(stderr, "orvoctl: kept %lld samples (%.3f s) in %s\n", static_cast<long long>(capture.samples()),
                     capture.samples() / kStreamSampleRate, capture.path().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvoctl: %s\n", error.what());
    }
}

// The beats the written file holds, read back from it (-1 when it cannot be read).
int64_t WrittenBeats(const std::string& path)
{
    ORVORecord* written = ORVORecOpen(path.c_str(), nullptr);
    if (written == nullptr)
        return -1;
    ORVORecInfo info{};
    const bool read = ORVORecGetInfo(written, &info) == ORVOREC_OK;
    ORVORecClose(written);
    if (!read)
        return -1;
    return std::string(info.format) == "WFDB" ? info.beatCount : info.annotationCount;
}

}  // namespace

StreamCapture::StreamCapture(std::string path, double seconds) : path_(std::move(path)), seconds_(seconds)
{}

StreamCapture::~StreamCapture()
{
    ORVORecCaptureFree(capture_);
}

void StreamCapture::Start()
{
    capture_ = ORVORecCaptureStart(seconds_);
    if (capture_ == nullptr)
        ThrowRecordingsFailure("cannot capture " + FormatNumber(seconds_) + " s of output");
}

int64_t StreamCapture::Stop()
{
    if (capture_ != nullptr && samples_ == 0)
        samples_ = ORVORecCaptureStop(capture_);
    return samples_;
}

void StreamCapture::Write(const ORVORecord* source, const ORVORecPlayInfo* played)
{
    if (Stop() <= 0)
        throw DeviceError("nothing was captured: " + path_ + " was not written");
    // The device is released: the file may take longer than a signal's deadline.
    const ExitDeadlineHold hold;
    const ProgressTicker ticker("writing " + path_);
    if (ORVORecCaptureWrite(capture_, path_.c_str(), source, played) != ORVOREC_OK)
        ThrowRecordingsFailure("cannot write " + path_);
}

PlayEnd CaptureAndWait(Session& session, StreamCapture& capture, const std::function<void()>& start,
                       const PlayWait& wait, const ORVORecord* source, const ORVORecPlayInfo* played)
{
    PlayEnd end = PlayEnd::TimeUp;
    try {
        end = StreamAndWait(
            session, nullptr,
            [&] {
                capture.Start();
                start();
            },
            wait);
    } catch (const DeviceLost&) {
        ArmExitDeadline(kExitFailure, kStopSeconds);
        KeepCapture(capture, source, played);
        throw;
    } catch (const std::exception&) {
        KeepCapture(capture, source, played);
        throw;
    }
    capture.Stop();
    session.Release();
    if (end == PlayEnd::Interrupted && capture.samples() == 0) {
        std::fprintf(stderr, "orvoctl: nothing was captured; %s was not written\n", capture.path().c_str());
        return end;
    }
    capture.Write(source, played);
    return end;
}

void ReportCapture(const StreamCapture& capture, bool sourceHasBeats)
{
    std::printf("wrote %lld samples (%.3f s at %s samples/s, ECG and DC in mV) to %s",
                static_cast<long long>(capture.samples()), capture.samples() / kStreamSampleRate,
                FormatNumber(kStreamSampleRate).c_str(), capture.path().c_str());
    if (!sourceHasBeats) {
        std::printf("\n");
        return;
    }
    if (EndsWithCsv(capture.path())) {
        std::printf("\n(a CSV file holds no beats: write FILE.edf or FILE.hea for them)\n");
        return;
    }
    const int64_t beats = WrittenBeats(capture.path());
    if (beats >= 0)
        std::printf(" with %lld played beats", static_cast<long long>(beats));
    std::printf("\n");
}

}  // namespace orvoctl
