// The live samples from the library's capture ring: the pump puts every
// streamed sample in (never waiting), and the source's thread takes out what
// has come about 20 times a second and sends it as one block. A ring holds two
// seconds, so the thread may fall that far behind before a sample is lost; a
// loss is counted by the library (the ring's missed count), never hidden.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "orvo.h"
#include "orvoctl/errors.h"
#include "orvoctl/panel/live_source.h"

namespace orvoctl::panel {

namespace {

constexpr auto kReadInterval = std::chrono::milliseconds(50);
constexpr int32_t kCapacity = 2 * static_cast<int32_t>(ORVO_STREAM_SAMPLES_PER_S);
constexpr double kCodesPerMillivolt = 6400.0;  // the main channel's DAC scale

struct RingFree {
    void operator()(ORVOSampleRing* ring) const { ORVOSampleRingFree(ring); }
};

class RingCaptureSource : public LiveSource {
public:
    ~RingCaptureSource() override { Stop(); }

    void Start(double attenuation, Sink sink) override
    {
        Stop();
        millivoltsPerCode_ = attenuation / kCodesPerMillivolt;
        sink_ = std::move(sink);
        delivered_.store(0);
        std::unique_ptr<ORVOSampleRing, RingFree> ring(ORVOSampleRingCreate(kCapacity));
        if (!ring)
            throw DeviceError("no memory for the strip's sample ring");
        if (ORVOCaptureToRing(ring.get()) != ORVO_OK)
            throw DeviceError("the library did not take the strip's sample ring");
        std::lock_guard<std::mutex> lock(mutex_);
        ring_ = std::move(ring);
        missedAtStop_ = 0;
        stopping_ = false;
        thread_ = std::thread(&RingCaptureSource::Run, this);
    }

    void Stop() override
    {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (ring_) {
            missedAtStop_ = MissedLocked();
            ring_.reset();  // detached from the pump, then freed
        }
    }

    int64_t Delivered() const override { return delivered_.load(); }
    int64_t Missed() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ring_ ? MissedLocked() : missedAtStop_;
    }

private:
    // Streamed samples the ring had no room for: the thread fell behind.
    int64_t MissedLocked() const
    {
        ORVOSampleRingStatus status{};
        ORVOSampleRingGetStatus(ring_.get(), &status);
        return status.missed;
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, kReadInterval, [this] { return stopping_; })) {
            lock.unlock();
            Deliver();
            lock.lock();
        }
    }

    void Deliver()
    {
        codes_.resize(static_cast<size_t>(kCapacity));
        dc_.resize(static_cast<size_t>(kCapacity));
        const int32_t count = ORVOSampleRingRead(ring_.get(), codes_.data(), dc_.data(), kCapacity);
        if (count <= 0)
            return;
        const auto n = static_cast<size_t>(count);
        mainMv_.resize(n);
        dcMv_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            mainMv_[i] = static_cast<float>(codes_[i] * millivoltsPerCode_);
            dcMv_[i] = static_cast<float>(dc_[i]);
        }
        delivered_.fetch_add(static_cast<int64_t>(count));
        sink_({mainMv_.data(), dcMv_.data(), n});
    }

    std::unique_ptr<ORVOSampleRing, RingFree> ring_;
    double millivoltsPerCode_ = 1.0 / kCodesPerMillivolt;
    Sink sink_;
    std::vector<double> codes_, dc_;
    std::vector<float> mainMv_, dcMv_;
    std::atomic<int64_t> delivered_{0};
    int64_t missedAtStop_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LiveSource> MakeRingCaptureSource()
{
    return std::make_unique<RingCaptureSource>();
}

}  // namespace orvoctl::panel
