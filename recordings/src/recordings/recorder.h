// Capturing what liborvo streams for as long as it streams: liborvo's pump
// puts every sample into a captured ring, and a writer thread of this library
// takes them out and writes them as they come (EDF+, WFDB or CSV, decimated
// when asked), so a capture of any length holds a few seconds in memory. The
// played beats and the caller's annotations are written when it stops.
#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvo.h"
#include "orvo_recordings.h"
#include "recordings/resampler.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

class Record;

class Recorder {
public:
    // path: the file to write ("" when the caller takes the samples); rate:
    // samples/s written (IsWriterRate); attenuation: the main channel's
    // divisor in liborvo (respiration). Attaches the ring; throws RecordingError.
    Recorder(const std::string& path, double rate, double attenuation, int64_t most);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // At onset seconds from the capture's first sample.
    void Annotate(const WrittenAnnotation& annotation);
    // The caller's samples (a recorder without a file): up to count, in mV.
    int64_t Take(double* mainMv, double* dcMv, int64_t count);
    // Detaches the ring, writes what is left, the beats of source within
    // played (both may be null) and the annotations, and closes the file.
    void Stop(const Record* source, const ORVORecPlayInfo* played);
    void Status(ORVORecRecordStatus& status) const;

private:
    void Run();
    // Takes what the ring holds and writes it; false when it was empty.
    bool Drain();
    void Write(const double* main, const double* dc, size_t count);
    void Fail(const std::string& message);

    std::string path_;
    double rate_;
    double millivoltsPerCode_;
    int64_t most_;  // stream samples kept at most
    std::unique_ptr<SignalWriter> writer_;
    ORVOSampleRing* ring_ = nullptr;
    std::unique_ptr<StreamResampler> decimateMain_;
    std::unique_ptr<StreamResampler> decimateDc_;
    std::vector<double> codes_;  // a block taken from the ring
    std::vector<double> main_;
    std::vector<double> dc_;
    std::vector<double> outMain_;
    std::vector<double> outDc_;
    int64_t captured_ = 0;  // stream samples taken from the ring and kept
    std::atomic<int64_t> written_{0};
    std::atomic<bool> stop_{false};
    bool stopped_ = false;
    mutable std::mutex mutex_;  // the annotations, the failure
    std::vector<WrittenAnnotation> annotations_;
    std::string failure_;
    std::thread thread_;
};

}  // namespace orvo::rec
