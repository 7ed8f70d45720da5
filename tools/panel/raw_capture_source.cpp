// The live samples from the library's raw capture. The library copies every
// streamed sample into the buffers it was lent and says nothing about how far
// it came, so a buffer is read only once it is taken back (DisableRecordRaw
// returns when the pump no longer touches it): the source's thread swaps a
// fresh buffer in about 20 times a second, and reads the one it took back up to the
// first NaN (a streamed value is never NaN); each swap sends one block.
//
// A batch built between taking one buffer back and lending the next would be
// lost, so the swap waits for the moment just after a batch (the stream
// monitor saw a sample within the last few ms): the next request is then most
// of a batch time (17.5 ms) away. A loss is still counted, from the stream
// time, never hidden.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "orvo.h"
#include "orvoctl/errors.h"
#include "orvoctl/panel/live_source.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl::panel {

namespace {

using namespace std::chrono_literals;

constexpr auto kSwapInterval = 35ms;  // with the wait for a quiet moment, about 20 swaps/s
// A buffer holds a second: the thread may fall that far behind without a loss.
constexpr size_t kCapacity = static_cast<size_t>(ORVO_STREAM_SAMPLES_PER_S);
constexpr double kJustAfterBatchS = 0.004;
constexpr auto kQuietWaitLimit = 25ms;  // more than a batch time: the stream is idle
constexpr int64_t kBatchSamples = 700;
constexpr double kCodesPerMillivolt = 6400.0;  // the main channel's DAC scale
const double kUnwritten = std::numeric_limits<double>::quiet_NaN();

struct Buffer {
    std::vector<double> main = std::vector<double>(kCapacity, kUnwritten);
    std::vector<double> dc = std::vector<double>(kCapacity, kUnwritten);
};

class RawCaptureSource : public LiveSource {
public:
    ~RawCaptureSource() override { Stop(); }

    void Start(double attenuation, Sink sink) override
    {
        Stop();
        millivoltsPerCode_ = attenuation / kCodesPerMillivolt;
        sink_ = std::move(sink);
        delivered_.store(0);
        missed_.store(0);
        streamOffset_ = -1;
        lent_ = 0;
        if (!Lend(buffers_[lent_]))
            throw DeviceError("the library's raw capture is in use by another part of this program");
        stopping_ = false;
        thread_ = std::thread(&RawCaptureSource::Run, this);
    }

    void Stop() override
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        DisableRecordRaw();
        Clear(buffers_[lent_], kCapacity);
    }

    int64_t Delivered() const override { return delivered_.load(); }
    int64_t Missed() const override { return missed_.load(); }

private:
    static bool Lend(Buffer& buffer)
    {
        return EnableRecordRaw(buffer.main.data(), buffer.dc.data(), static_cast<int>(kCapacity));
    }

    static void Clear(Buffer& buffer, size_t count)
    {
        std::fill(buffer.main.begin(), buffer.main.begin() + static_cast<std::ptrdiff_t>(count), kUnwritten);
        std::fill(buffer.dc.begin(), buffer.dc.begin() + static_cast<std::ptrdiff_t>(count), kUnwritten);
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, kSwapInterval, [this] { return stopping_; })) {
            lock.unlock();
            WaitJustAfterBatch();
            const int taken = lent_;
            DisableRecordRaw();
            const int64_t streamed = std::llround(StreamedSeconds() * ORVO_STREAM_SAMPLES_PER_S);
            lent_ = 1 - lent_;
            Lend(buffers_[lent_]);
            Deliver(buffers_[taken], streamed);
            lock.lock();
        }
    }

    static void WaitJustAfterBatch()
    {
        const auto until = std::chrono::steady_clock::now() + kQuietWaitLimit;
        while (SecondsSinceLastSample() > kJustAfterBatchS && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(500us);
    }

    void Deliver(Buffer& buffer, int64_t streamed)
    {
        size_t count = 0;
        while (count < kCapacity && !std::isnan(buffer.main[count]))
            ++count;
        mainMv_.resize(count);
        dcMv_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            mainMv_[i] = static_cast<float>(buffer.main[i] * millivoltsPerCode_);
            dcMv_[i] = static_cast<float>(buffer.dc[i]);
        }
        Clear(buffer, count);
        delivered_.fetch_add(static_cast<int64_t>(count));
        CountMissed(streamed);
        if (count > 0)
            sink_({mainMv_.data(), dcMv_.data(), count});
    }

    // streamed: samples of the stream time (from the function's start, read
    // while no buffer was lent); what the source lacks of it, in whole
    // batches, never reached it.
    void CountMissed(int64_t streamed)
    {
        const int64_t delivered = delivered_.load();
        if (delivered == 0)
            return;
        if (streamOffset_ < 0)
            streamOffset_ = streamed - delivered;
        const int64_t lacking = streamed - streamOffset_ - delivered;
        if (lacking >= kBatchSamples)
            missed_.store(std::max(missed_.load(), lacking / kBatchSamples * kBatchSamples));
    }

    Buffer buffers_[2];
    int lent_ = 0;
    double millivoltsPerCode_ = 1.0 / kCodesPerMillivolt;
    Sink sink_;
    std::vector<float> mainMv_, dcMv_;
    int64_t streamOffset_ = -1;
    std::atomic<int64_t> delivered_{0};
    std::atomic<int64_t> missed_{0};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LiveSource> MakeRawCaptureSource()
{
    return std::make_unique<RawCaptureSource>();
}

}  // namespace orvoctl::panel
