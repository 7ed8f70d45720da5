/*
 * Captures liborvo's output stream into a ring and either writes it to a file or hands it to the
 * caller. With a path, a thread runs Run, which drains the ring with Drain, scales the codes to
 * millivolts and, through Write, resamples and appends them to the writer. Without a path, the
 * caller pulls 40000-samples/s data with Take. Stop detaches the capture, joins the thread, drains
 * and flushes the rest, adds beat and caller annotations, and closes the file. Failures on the
 * thread are kept in failure_ under mutex_ and thrown by Stop.
 */
#include "recordings/recorder.h"

#include <algorithm>
#include <chrono>

#include "recordings/capture.h"
#include "recordings/error.h"
#include "recordings/record.h"

namespace orvo::rec {

namespace {

constexpr int32_t kRingSamples = 8 * ORVO_STREAM_SAMPLES_PER_S;  // 8 s the writer may fall behind
constexpr size_t kBlock = 8192;                                  // stream samples taken at a time
// While the ring is empty the writer sleeps: 20 ms at the device's pace, less
// while more than a quarter of the ring came in during one pause (a disk
// that held the writer up, or a simulator that asks as fast as it can).
constexpr auto kLongestPause = std::chrono::milliseconds(20);
constexpr auto kShortestPause = std::chrono::milliseconds(1);

}  // namespace

Recorder::Recorder(const std::string& path, double rate, double attenuation, int64_t most)
    : path_(path), rate_(rate), millivoltsPerCode_(attenuation / CAPTURE_CODES_PER_MV), most_(most), codes_(kBlock),
      main_(kBlock), dc_(kBlock), outMain_(kBlock), outDc_(kBlock)
{
    // Samples the caller takes are never resampled, so only the stream rate is accepted.
    if (path.empty() && rate != WRITER_RATE)
        rec::Fail(ORVOREC_E_ARGUMENT, "samples taken by the caller come at 40000 samples/s");
    if (!path.empty())
        writer_ = OpenSignalWriter(path, std::time(nullptr), rate);
    // Main and DC have separate resamplers, so both stay in step.
    if (rate != WRITER_RATE) {
        decimateMain_ = std::make_unique<StreamResampler>(WRITER_RATE, rate, 0.0);
        decimateDc_ = std::make_unique<StreamResampler>(WRITER_RATE, rate, 0.0);
    }
    ring_ = ORVOSampleRingCreate(kRingSamples);
    if (ring_ == nullptr)
        rec::Fail(ORVOREC_E_MEMORY, "out of memory for liborvo's ring");
    // If the capture is refused, the ring is freed by hand, because the destructor does not run.
    if (ORVOCaptureToRing(ring_) != ORVO_OK) {
        ORVOSampleRingFree(ring_);
        rec::Fail(ORVOREC_E_DEVICE, "liborvo did not take the ring");
    }
    if (writer_)
        thread_ = std::thread(&Recorder::Run, this);
}

Recorder::~Recorder()
{
    if (!stopped_) {
        try {
            // Stop may throw; the exception is swallowed so that the ring is still freed.
            Stop(nullptr, nullptr);
        } catch (const std::exception&) {
            // Released all the same; the caller who wanted the failure stopped it.
        }
    }
    ORVOSampleRingFree(ring_);
}

void Recorder::Fail(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first failure is kept.
    if (failure_.empty())
        failure_ = message;
}

void Recorder::Annotate(const WrittenAnnotation& annotation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    annotations_.push_back(annotation);
}

void Recorder::Write(const double* main, const double* dc, size_t count)
{
    if (!decimateMain_) {
        // Without resampling, the stream samples go straight to the file.
        writer_->Append(main, dc, count);
        written_ += static_cast<int64_t>(count);
        return;
    }
    decimateMain_->Push(main, count);
    decimateDc_->Push(dc, count);
    // At the end the input holds its last sample: a capture of n stream
    // samples gives the samples of n / 40000 s at the file's rate.
    const auto due = static_cast<int64_t>(std::llround(static_cast<double>(captured_) * rate_ / WRITER_RATE));
    for (;;) {
        const auto most = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kBlock), due - written_));
        const size_t n = decimateMain_->Pull(outMain_.data(), most);
        if (n == 0)
            return;
        // The DC resampler gets the same input, so it can give the same n samples.
        decimateDc_->Pull(outDc_.data(), n);
        writer_->Append(outMain_.data(), outDc_.data(), n);
        written_ += static_cast<int64_t>(n);
    }
}

bool Recorder::Drain()
{
    const int32_t taken = ORVOSampleRingRead(ring_, codes_.data(), dc_.data(), static_cast<int32_t>(kBlock));
    if (taken <= 0)
        return false;
    // Samples past the budget most_ are read and dropped, but the result stays true, so the ring
    // keeps emptying.
    const auto got = static_cast<int32_t>(std::min<int64_t>(taken, most_ - captured_));
    if (got <= 0)
        return true;
    // Only the main channel is scaled: codes times attenuation / CAPTURE_CODES_PER_MV.
    for (int32_t i = 0; i < got; ++i)
        main_[static_cast<size_t>(i)] = codes_[static_cast<size_t>(i)] * millivoltsPerCode_;
    captured_ += got;
    try {
        Write(main_.data(), dc_.data(), static_cast<size_t>(got));
    } catch (const std::exception& error) {
        // A write error on the thread is stored rather than thrown; Stop throws it later.
        Fail(error.what());
    }
    return true;
}

void Recorder::Run()
{
    auto pause = std::chrono::duration_cast<std::chrono::microseconds>(kLongestPause);
    while (!stop_.load()) {
        bool failed = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed = !failure_.empty();
        }
        if (failed) {
            // Nothing more is written; the ring is emptied so the count of
            // what was captured stays true.
            double main[256], dc[256];
            while (ORVOSampleRingRead(ring_, main, dc, 256) > 0) {}
        }
        // While samples keep coming, the thread drains again without sleeping.
        if (!failed && Drain())
            continue;
        std::this_thread::sleep_for(pause);
        ORVOSampleRingStatus status{};
        ORVOSampleRingGetStatus(ring_, &status);
        // If more than a quarter of the ring filled in one pause, the pause halves down to 1 ms
        // (20, 10, 5, 2.5, 1.25, 1). Otherwise it doubles back up to 20 ms.
        const bool hurried = 4 * (status.written - status.taken) > status.capacity;
        pause = hurried ? std::max<std::chrono::microseconds>(kShortestPause, pause / 2)
                        : std::min<std::chrono::microseconds>(kLongestPause, pause * 2);
    }
}

int64_t Recorder::Take(double* mainMv, double* dcMv, int64_t count)
{
    // A recorder that writes a file drains its own ring, so Take is refused.
    if (writer_)
        rec::Fail(ORVOREC_E_STATE, "this recorder writes " + path_ + ": its samples are not taken");
    int64_t done = 0;
    count = std::min(count, most_ - captured_);
    while (done < count) {
        // Ring reads take an int32 count, so large requests go in pieces.
        const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, INT32_MAX));
        const int32_t got = ORVOSampleRingRead(ring_, mainMv + done, dcMv + done, n);
        // An empty ring ends the read early, so fewer than count samples may come back.
        if (got <= 0)
            break;
        for (int64_t i = done; i < done + got; ++i)
            mainMv[i] *= millivoltsPerCode_;
        done += got;
    }
    // The caller's samples count as written as well as captured.
    captured_ += done;
    written_ += done;
    return done;
}

void Recorder::Stop(const Record* source, const ORVORecPlayInfo* played)
{
    if (stopped_)
        return;
    stopped_ = true;
    ORVOSampleRingStatus ring{};
    ORVOSampleRingGetStatus(ring_, &ring);
    // The capture is detached only while this ring reports attached == 2. The thread is stopped
    // after that, so no more samples come in.
    if (ring.attached == 2)
        ORVOCaptureToRing(nullptr);
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (!writer_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_.empty())
            rec::Fail(ORVOREC_E_WRITE, failure_);
    }
    // The rest of the ring is drained on this thread once Run has ended.
    while (Drain()) {}
    if (decimateMain_) {
        // EndInput lets the resamplers emit their tail, and a zero-length Write pulls it, still
        // limited by the due count.
        decimateMain_->EndInput();
        decimateDc_->EndInput();
        Write(main_.data(), dc_.data(), 0);
    }
    // An empty recording is refused before any annotation is written.
    if (written_ == 0)
        rec::Fail(ORVOREC_E_STATE, path_ + ": nothing was captured (did the output run?)");
    if (source != nullptr && played != nullptr)
        for (const auto& beat : PlayedBeats(*source, *played, written_, rate_))
            writer_->Annotate(WrittenAnnotation{beat.sample, beat.code, 0, ""});
    for (const auto& annotation : annotations_)
        writer_->Annotate(annotation);
    writer_->Close();
}

void Recorder::Status(ORVORecRecordStatus& status) const
{
    ORVOSampleRingStatus ring{};
    ORVOSampleRingGetStatus(ring_, &ring);
    status = ORVORecRecordStatus{};
    // captured is what left the ring, which includes samples dropped past the budget.
    status.captured = ring.taken;
    status.written = written_;
    status.dropped = ring.missed;
    status.dropRuns = ring.missedRuns;
    status.rate = rate_;
    std::lock_guard<std::mutex> lock(mutex_);
    status.failed = failure_.empty() ? 0 : 1;
}

}  // namespace orvo::rec
