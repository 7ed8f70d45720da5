// Records the samples the library streams (its recording calls) into a CSV
// file "time_s,main_mV,dc_mV", in millivolts as the device puts them out.
//
// The library fills host buffers without saying how far; orvoctl lends it
// one-second chunks pre-filled with NaN (a streamed value is never NaN), swaps
// in a fresh chunk from the pump's own callback (so no sample falls between
// two chunks) and writes the full ones from a writer thread.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvoctl {

class StreamRecorder {
public:
    // attenuation: the divisor the library applies to the main channel while
    // respiration is on (1 without).
    StreamRecorder(const std::string& path, double attenuation);
    ~StreamRecorder();
    StreamRecorder(const StreamRecorder&) = delete;
    StreamRecorder& operator=(const StreamRecorder&) = delete;

    // Lends the first chunk to the library; before the output starts.
    void Start();
    // From the pump's callback: swaps chunks once the current one holds a second.
    void OnStreamTime(double seconds);
    // After the output stopped: takes the last chunk back and writes
    // everything. Throws DeviceError when the file could not be written or
    // the writer fell behind and samples were lost.
    void Finish();

    const std::string& path() const { return path_; }
    size_t rows() const { return rows_; }

private:
    struct Chunk {
        std::vector<double> main;  // DAC units, as the library records them
        std::vector<double> dc;    // mV
    };
    std::unique_ptr<Chunk> TakeFreeChunk();
    void Lend(std::unique_ptr<Chunk> chunk, double startSeconds);
    void Queue(std::unique_ptr<Chunk> chunk);
    void WriteChunks();
    void WriteChunk(const Chunk& chunk);

    std::string path_;
    double millivoltsPerCode_;
    std::FILE* file_ = nullptr;
    bool writeFailed_ = false;
    size_t rows_ = 0;  // written by the writer thread; read after Finish

    // Touched only on the pump's callback (and by Start/Finish while no
    // sample streams).
    std::unique_ptr<Chunk> lent_;
    double lentSince_ = 0.0;
    bool recording_ = false;
    bool lostSamples_ = false;

    std::mutex mutex_;  // guards the queues and the counters below
    std::condition_variable queued_;
    std::deque<std::unique_ptr<Chunk>> full_;
    std::vector<std::unique_ptr<Chunk>> free_;
    size_t chunksMade_ = 0;
    bool finishing_ = false;
    std::thread writer_;
};

}  // namespace orvoctl
