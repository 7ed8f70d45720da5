// record: what the library streams, captured in memory by liborvo_recordings
// and written as EDF+, WFDB or CSV once the output has stopped -- also after
// Ctrl-C or a lost device, so that nothing captured is lost.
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
    // path: checked by CheckCaptureFileName; seconds: the capture's length.
    StreamCapture(std::string path, double seconds);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // Lends the library the buffers; before the output starts, so that the
    // capture begins with its first sample.
    void Start();
    // Stops the capture (if running); returns the samples captured.
    int64_t Stop();
    // Stops the capture and writes it; source and played (both may be null)
    // give the beats of a played recording. Throws DeviceError when nothing
    // was captured or the file cannot be written.
    void Write(const ORVORecord* source, const ORVORecPlayInfo* played);

    const std::string& path() const { return path_; }
    int64_t samples() const { return samples_; }

private:
    std::string path_;
    double seconds_;
    ORVORecCapture* capture_ = nullptr;
    int64_t samples_ = 0;
};

// One captured run: StreamAndWait with the capture started just before
// start(), written after the output stopped. When the device goes away the
// capture is written before DeviceLost goes on. played, when not null, is
// filled by start() and gives the beats of a played recording.
PlayEnd CaptureAndWait(Session& session, StreamCapture& capture, const std::function<void()>& start,
                       const PlayWait& wait, const ORVORecord* source, const ORVORecPlayInfo* played);

// "wrote 400400 samples (10.010 s) at 40000 samples/s to ecg.edf", and the
// beats when the file holds any.
void ReportCapture(const StreamCapture& capture, bool sourceHasBeats);

}  // namespace orvoctl
