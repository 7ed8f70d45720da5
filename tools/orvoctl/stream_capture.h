// What the library streams, written as it streams by liborvo_recordings
// (EDF+, WFDB or CSV, by the file's name) for as long as it streams: record,
// play --record and scan --record. The file is closed properly also after
// Ctrl-C, SIGTERM or a lost device, and samples a slow disk made the writer
// drop are counted and said.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "orvo_recordings.h"
#include "orvoctl/play_loop.h"

namespace orvoctl {

class Session;

class StreamCapture {
public:
    // path: checked by CheckCaptureFileName; rate: samples/s written (0:
    // every streamed sample); seconds: of stream kept (0: all); attenuation:
    // the main channel's divisor while respiration is on (1 without).
    StreamCapture(std::string path, double rate, double seconds, double attenuation = 1.0);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // Starts writing what the library streams; before the output starts, so
    // that the file begins with its first sample.
    void Start();
    // The stream samples taken so far, once none has come for a while (the
    // output stopped; at most 2 s): where the recording ends.
    int64_t SettledCapturedCount() const;
    // An annotation written when the file is closed (onset in seconds from
    // the first sample; one beyond the samples is left out); after Start.
    void Annotate(const ORVORecAnnotation& annotation);
    // Stops and closes the file with the beats of a played recording (source
    // and played may be null). Throws DeviceError when nothing was captured or
    // the file could not be written.
    void Finish(const ORVORecord* source, const ORVORecPlayInfo* played);

    const std::string& path() const { return path_; }
    const ORVORecRecordStatus& status() const { return status_; }

private:
    std::string path_;
    ORVORecRecordOptions options_{};
    ORVORecRecorder* recorder_ = nullptr;
    ORVORecRecordStatus status_{};
};

// One captured run: StreamAndWait with the capture started just before
// start() and finished after the output stopped, also when the device went
// away (then DeviceLost goes on). played, when not null, is filled by start()
// and gives the beats of a played recording.
PlayEnd CaptureAndWait(Session& session, StreamCapture& capture, const std::function<void()>& start,
                       const PlayWait& wait, const ORVORecord* source, const ORVORecPlayInfo* played);

// A run of play or scan: written to record as it streams when record is not
// "" (at captureRate samples/s, 0: every sample), with a report after it.
// Builds without liborvo_recordings refuse a record.
PlayEnd StreamAndRecord(Session& session, const std::string& record, double captureRate, double attenuation,
                        const std::function<void()>& start, const PlayWait& wait);

// "wrote 400400 samples (10.010 s) at 40000 samples/s to ecg.edf", the beats
// when the file holds any, and the samples dropped when there were.
void ReportCapture(const StreamCapture& capture, bool sourceHasBeats);

}  // namespace orvoctl
