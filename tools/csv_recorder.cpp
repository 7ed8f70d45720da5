/*
 * Writes the streamed signal to a CSV while it plays, splitting the work between the stream's
 * callbacks and a writer thread. The library records raw samples into a chunk lent to it through
 * EnableRecordRaw. OnStreamTime swaps in a fresh chunk about every second and queues the full one.
 * WriteChunks writes queued chunks as rows and returns them, cleared, to the free pool. free_,
 * full_ and finishing_ are shared under mutex_. Calls go: construct, Start, OnStreamTime during
 * playback, then Finish.
 */
#include "orvoctl/csv_recorder.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "orvo.h"
#include "orvoctl/errors.h"
#include "orvoctl/stream_monitor.h"

namespace orvoctl {

namespace {

constexpr double kChunkSeconds = 1.0;
// The callback comes every 10 samples: room for far more than one call late.
constexpr size_t kChunkSamples = static_cast<size_t>(kStreamSampleRate * kChunkSeconds) + 2000;
constexpr size_t kPreparedChunks = 4;
// Chunks waiting for the writer at most (a minute); beyond that recording stops.
constexpr size_t kMaxChunks = 64;
constexpr double kCodesPerMillivolt = 6400.0;  // the main channel's DAC scale
constexpr int kDecimals = 6;
// NaN marks a sample slot the library has not filled; WriteChunk stops at the first row where both
// channels hold it.
const double kUnrecorded = std::numeric_limits<double>::quiet_NaN();

void Clear(std::vector<double>& values)
{
    values.assign(kChunkSamples, kUnrecorded);
}

char* AppendNumber(char* out, char* end, double value)
{
    return std::to_chars(out, end, value, std::chars_format::fixed, kDecimals).ptr;
}

}  // namespace

// Only the main channel is scaled: with attenuation 1 a code of 6400 becomes 1 mV; dc is written
// as received.
StreamRecorder::StreamRecorder(const std::string& path, double attenuation)
    : path_(path), millivoltsPerCode_(attenuation / kCodesPerMillivolt)
{
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr)
        throw DeviceError("cannot write the recording " + path + ": " + std::strerror(errno));
    std::fputs("time_s,main_mV,dc_mV\n", file_);
    // The pool is filled before the writer thread starts, so the first swaps need no allocation.
    for (size_t i = 0; i < kPreparedChunks; ++i) {
        auto chunk = std::make_unique<Chunk>();
        Clear(chunk->main);
        Clear(chunk->dc);
        free_.push_back(std::move(chunk));
    }
    chunksMade_ = kPreparedChunks;
    writer_ = std::thread(&StreamRecorder::WriteChunks, this);
}

StreamRecorder::~StreamRecorder()
{
    if (lent_ != nullptr)
        DisableRecordRaw();  // the library must not write into a chunk that is about to go
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finishing_ = true;
        }
        queued_.notify_all();
        writer_.join();
    }
    if (file_ != nullptr)
        std::fclose(file_);
}

// Reuses a written chunk, else makes a new one while fewer than kMaxChunks exist in all; returns
// nullptr at that cap.
std::unique_ptr<StreamRecorder::Chunk> StreamRecorder::TakeFreeChunk()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
        auto chunk = std::move(free_.back());
        free_.pop_back();
        return chunk;
    }
    if (chunksMade_ >= kMaxChunks)
        return nullptr;
    ++chunksMade_;
    auto chunk = std::make_unique<Chunk>();
    Clear(chunk->main);
    Clear(chunk->dc);
    return chunk;
}

void StreamRecorder::Lend(std::unique_ptr<Chunk> chunk, double startSeconds)
{
    lent_ = std::move(chunk);
    lentSince_ = startSeconds;
    // recording_ takes the library's answer, so a refused lend shows up as recording_ false.
    recording_ = EnableRecordRaw(lent_->main.data(), lent_->dc.data(), static_cast<int>(kChunkSamples));
}

void StreamRecorder::Queue(std::unique_ptr<Chunk> chunk)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        full_.push_back(std::move(chunk));
    }
    queued_.notify_one();
}

void StreamRecorder::Start()
{
    Lend(TakeFreeChunk(), 0.0);
    if (!recording_)
        throw DeviceError("the library refused to record (a recording is already on)");
}

void StreamRecorder::OnStreamTime(double seconds)
{
    // Swaps only after a full kChunkSeconds: a chunk lent at 0.0 is kept on a call at 0.9 s and
    // queued on one at 1.02 s, and the next chunk counts from 1.02.
    if (!recording_ || seconds - lentSince_ < kChunkSeconds)
        return;
    DisableRecordRaw();
    recording_ = false;
    Queue(std::move(lent_));
    auto next = TakeFreeChunk();
    // With no chunk or a refused lend, recording_ stays false, so recording stops for the rest of
    // the stream and Finish later throws.
    if (next == nullptr) {
        lostSamples_ = true;
        return;
    }
    Lend(std::move(next), seconds);
    if (!recording_)
        lostSamples_ = true;
}

void StreamRecorder::Finish()
{
    DisableRecordRaw();
    recording_ = false;
    if (lent_ != nullptr)
        Queue(std::move(lent_));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    queued_.notify_all();
    writer_.join();
    // writeFailed_ is read only after the writer thread has joined; a failed close counts as a
    // write failure.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (writeFailed_ || !closed)
        throw DeviceError("writing the recording " + path_ + " failed: " + std::strerror(errno));
    if (lostSamples_)
        throw DeviceError("the recording " + path_ + " is incomplete: writing it fell behind the stream");
}

void StreamRecorder::WriteChunks()
{
    for (;;) {
        std::unique_ptr<Chunk> chunk;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Returns only when finishing and the queue is empty, so every queued chunk is written
            // first.
            queued_.wait(lock, [this] { return finishing_ || !full_.empty(); });
            if (full_.empty())
                return;
            chunk = std::move(full_.front());
            full_.pop_front();
        }
        // Written and cleared outside the lock, so the stream side can queue and take chunks
        // meanwhile; clearing restores the NaN end marker for reuse.
        WriteChunk(*chunk);
        Clear(chunk->main);
        Clear(chunk->dc);
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(chunk));
    }
}

void StreamRecorder::WriteChunk(const Chunk& chunk)
{
    char line[96];
    char* const end = line + sizeof line;
    for (size_t i = 0; i < chunk.main.size(); ++i) {
        if (std::isnan(chunk.main[i]) && std::isnan(chunk.dc[i]))
            break;
        // Times come from the row count, not from the time a chunk was lent, so they run on
        // without gaps across chunks.
        char* out = AppendNumber(line, end, static_cast<double>(rows_) / kStreamSampleRate);
        *out++ = ',';
        out = AppendNumber(out, end, chunk.main[i] * millivoltsPerCode_);
        *out++ = ',';
        out = AppendNumber(out, end, chunk.dc[i]);
        *out++ = '\n';
        if (std::fwrite(line, 1, static_cast<size_t>(out - line), file_) != static_cast<size_t>(out - line))
            writeFailed_ = true;
        ++rows_;
    }
}

}  // namespace orvoctl
