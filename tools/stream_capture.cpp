/*
 * Records the device's output stream to a file while something plays. StreamCapture owns one
 * ORVORec recorder: Start opens it, Finish closes it and keeps the final status, and the
 * destructor stops one left open. CaptureAndWait starts the recorder inside StreamAndWait's start
 * callback, just before playback starts, and releases the session before closing the file. On any
 * failure it keeps what was written before rethrowing. StreamAndRecord and ReportCapture then
 * print the written count, its duration and any dropped samples.
 */
#include "orvoctl/stream_capture.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/progress.h"
#include "orvoctl/recording_source.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

// Passed to ArmExitDeadline with kExitFailure when the device is lost, before the file is closed.
constexpr double kStopSeconds = 1.0;  // to close the file once the device is gone
// The writer takes samples every 20 ms at most: two looks 50 ms apart that
// find the same count saw them all.
constexpr auto kSettlePause = std::chrono::milliseconds(50);
// 40 turns 50 ms apart bound the wait to about 2 s.
constexpr int kSettleTurns = 40;

bool EndsWithCsv(const std::string& path)
{
    return path.size() >= 4 &&
           (path.compare(path.size() - 4, 4, ".csv") == 0 || path.compare(path.size() - 4, 4, ".CSV") == 0);
}

// After a failure: closes the file with what was captured, saying so, and
// lets the failure go on (a write error is printed, not thrown).
void KeepCapture(StreamCapture& capture, const ORVORecord* source, const ORVORecPlayInfo* played)
{
    ClearProgressLine();
    try {
        capture.Finish(source, played);
        // The duration is the written count over the status rate: 15000 samples at 500 samples/s
        // print as 30.000 s.
        std::fprintf(stderr, "orvoctl: kept %lld samples (%.3f s) in %s\n",
                     static_cast<long long>(capture.status().written),
                     static_cast<double>(capture.status().written) / capture.status().rate, capture.path().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvoctl: %s\n", error.what());
    }
}

// The beats the written file holds, read back from it (-1 when it cannot be read).
int64_t WrittenBeats(const std::string& path)
{
    // Null options open the file with library defaults, just to read its beat count.
    ORVORecord* written = ORVORecOpen(path.c_str(), nullptr);
    if (written == nullptr)
        return -1;
    ORVORecInfo info{};
    const bool read = ORVORecGetInfo(written, &info) == ORVOREC_OK;
    ORVORecClose(written);
    return read ? info.beatCount : -1;
}

}  // namespace

StreamCapture::StreamCapture(std::string path, double rate, double seconds, double attenuation) : path_(std::move(path))
{
    options_.rate = rate;
    options_.seconds = seconds;
    options_.attenuation = attenuation;
}

StreamCapture::~StreamCapture()
{
    // After Finish, recorder_ is null here; otherwise the open recorder is stopped with no source
    // or status.
    ORVORecRecordStop(recorder_, nullptr, nullptr, nullptr);
}

void StreamCapture::Start()
{
    recorder_ = ORVORecRecordStart(path_.c_str(), &options_);
    if (recorder_ == nullptr)
        ThrowRecordingsFailure("cannot write " + path_);
}

int64_t StreamCapture::SettledCapturedCount() const
{
    ORVORecRecordStatus now{};
    // before starts at -1, so the first turn always takes a second look. The loop ends when two
    // looks 50 ms apart agree, or after 40 turns. With recorder_ null, the zeroed status gives 0.
    int64_t before = -1;
    for (int turn = 0; turn < kSettleTurns && recorder_ != nullptr; ++turn) {
        ORVORecRecordGetStatus(recorder_, &now);
        if (now.captured == before)
            break;
        before = now.captured;
        std::this_thread::sleep_for(kSettlePause);
    }
    return now.captured;
}

void StreamCapture::Annotate(const ORVORecAnnotation& annotation)
{
    // A null recorder is reported through ThrowRecordingsFailure like a library failure.
    if (recorder_ == nullptr || ORVORecRecordAnnotate(recorder_, &annotation) != ORVOREC_OK)
        ThrowRecordingsFailure("cannot annotate " + path_);
}

void StreamCapture::Finish(const ORVORecord* source, const ORVORecPlayInfo* played)
{
    if (recorder_ == nullptr)
        throw DeviceError("nothing was captured: " + path_ + " was not written");
    // The device is released: closing may take longer than a signal's deadline.
    const ExitDeadlineHold hold;
    const ProgressTicker ticker("closing " + path_);
    ORVORecRecorder* recorder = recorder_;
    // recorder_ is cleared before stopping, so a failed stop is never retried by the destructor,
    // and a second Finish throws the nothing-captured error.
    recorder_ = nullptr;
    if (ORVORecRecordStop(recorder, source, played, &status_) != ORVOREC_OK)
        ThrowRecordingsFailure("cannot write " + path_);
}

PlayEnd CaptureAndWait(Session& session, StreamCapture& capture, const std::function<void()>& start,
                       const PlayWait& wait, const ORVORecord* source, const ORVORecPlayInfo* played)
{
    PlayEnd end = PlayEnd::TimeUp;
    try {
        end = StreamAndWait(
            session,
            [&] {
                // The recorder opens inside the start callback, right before playback starts, so
                // the file begins with the streamed output.
                capture.Start();
                start();
            },
            wait);
    } catch (const DeviceLost&) {
        // For a lost device, the exit deadline is armed before the file is closed.
        ArmExitDeadline(kExitFailure, kStopSeconds);
        KeepCapture(capture, source, played);
        throw;
    } catch (const std::exception&) {
        KeepCapture(capture, source, played);
        throw;
    }
    // The session is released first, since closing the file may take a while.
    session.Release();
    capture.Finish(source, played);
    return end;
}

PlayEnd StreamAndRecord(Session& session, const std::string& record, double captureRate, double attenuation,
                        const std::function<void()>& start, const PlayWait& wait)
{
    if (record.empty())
        return StreamAndWait(session, start, wait);
    // Every sample streamed until the output stopped, also past --seconds.
    StreamCapture capture(record, captureRate, 0.0, attenuation);
    const PlayEnd end = CaptureAndWait(session, capture, start, wait, nullptr, nullptr);
    const ORVORecRecordStatus& status = capture.status();
    std::printf("recorded %lld samples (%.3f s at %s samples/s) to %s\n", static_cast<long long>(status.written),
                static_cast<double>(status.written) / status.rate, FormatNumber(status.rate).c_str(), record.c_str());
    // Dropped samples are reported together with the number of runs in which they were lost.
    if (status.dropped > 0)
        std::printf("the writer fell behind: %lld streamed samples were dropped (%lld times); the file has gaps\n",
                    static_cast<long long>(status.dropped), static_cast<long long>(status.dropRuns));
    return end;
}

void ReportCapture(const StreamCapture& capture, bool sourceHasBeats)
{
    const ORVORecRecordStatus& status = capture.status();
    std::printf("wrote %lld samples (%.3f s at %s samples/s, ECG and DC in mV) to %s",
                static_cast<long long>(status.written), static_cast<double>(status.written) / status.rate,
                FormatNumber(status.rate).c_str(), capture.path().c_str());
    // Beats are counted from the written file itself, and only for non-CSV files; a file that
    // cannot be reopened prints no count.
    if (sourceHasBeats && !EndsWithCsv(capture.path())) {
        const int64_t beats = WrittenBeats(capture.path());
        if (beats >= 0)
            std::printf(" with %lld played beats", static_cast<long long>(beats));
    }
    std::printf("\n");
    if (sourceHasBeats && EndsWithCsv(capture.path()))
        std::printf("(a CSV file holds no beats: write FILE.edf or FILE.hea for them)\n");
    if (status.dropped > 0)
        std::printf("the writer fell behind: %lld streamed samples were dropped (%lld times); the file has gaps\n",
                    static_cast<long long>(status.dropped), static_cast<long long>(status.dropRuns));
}

}  // namespace orvoctl
