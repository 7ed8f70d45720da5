/*
 * Turns live sample blocks into strip-chart columns and hands them to waiting readers as
 * server-sent events. Push folds each channel's samples into a low and a high value per column and
 * builds a JSON block with beat markers, in microvolts. Publish numbers the block and keeps the
 * last 100. WaitNext lets each reader follow these blocks with its own cursor. Restart begins a
 * new strip by raising the epoch, and Close wakes every reader for good.
 */
#include "orvoctl/panel/strip_stream.h"

#include <algorithm>
#include <cmath>

#include "orvo.h"
#include "orvo_support/strip_plot.h"

namespace orvoctl::panel {

namespace {

constexpr double kColumnMm = 0.2;
constexpr size_t kKeptBlocks = 100;  // 5 s at 20 blocks/s
constexpr double kMicrovoltsPerMillivolt = 1000.0;

// Rounds to the nearest microvolt: -0.0123 mV gives -12.
int32_t Microvolts(float millivolts)
{
    return static_cast<int32_t>(std::lround(millivolts * kMicrovoltsPerMillivolt));
}

void AppendList(std::string& json, const std::vector<int32_t>& values)
{
    json += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            json += ',';
        json += std::to_string(values[i]);
    }
    json += ']';
}

// Escapes quotes and backslashes and drops control characters below 0x20 instead of escaping them.
// Bytes of 0x80 and above are kept unchanged.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
        if (c == '"' || c == '\\')
            quoted += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) >= 0x20)
            quoted += c;
    return quoted + "\"";
}

}  // namespace

int64_t SamplesPerColumn()
{
    // Samples per 0.2 mm column at the default paper speed: 1000 samples/s at 25 mm/s would give
    // 8.
    const double mmPerSecond = orvo::support::StripOptions{}.mmPerSecond;
    return std::llround(ORVO_STREAM_SAMPLES_PER_S * kColumnMm / mmPerSecond);
}

void StripStream::Restart(BeatSchedule beats)
{
    std::lock_guard<std::mutex> lock(mutex_);
    beats_ = std::move(beats);
    nextBeat_ = 0;
    pass_ = 0;
    // The epoch goes out with every block, so a reader can tell that the column numbers started
    // again.
    ++epoch_;
    sample_ = column_ = inColumn_ = 0;
    pending_[0].clear();
    pending_[1].clear();
    pendingFirstColumn_ = 0;
}

// A column still open at the end of a block carries its low and high into the next Push. A block
// is built only if at least one column closed.
void StripStream::Push(const LiveSamples& samples)
{
    std::string block;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t firstSample = sample_;
        const float* channels[2] = {samples.mainMv, samples.dcMv};
        for (size_t i = 0; i < samples.count; ++i) {
            for (int c = 0; c < 2; ++c) {
                const float value = channels[c][i];
                // The first sample of a column seeds its low and high values.
                low_[c] = inColumn_ == 0 ? value : std::min(low_[c], value);
                high_[c] = inColumn_ == 0 ? value : std::max(high_[c], value);
            }
            if (++inColumn_ == SamplesPerColumn())
                CloseColumn();
        }
        sample_ += static_cast<int64_t>(samples.count);
        if (pending_[0].empty())
            return;
        block = "{\"epoch\":" + std::to_string(epoch_) + ",\"column\":" + std::to_string(pendingFirstColumn_) +
                ",\"main\":";
        AppendList(block, pending_[0]);
        block += ",\"dc\":";
        AppendList(block, pending_[1]);
        block += ",\"beats\":[";
        // Beats are looked up over exactly the samples of this Push, [firstSample, sample_).
        AddBeats(firstSample, sample_, block);
        block += "]";
        pendingFirstColumn_ = column_;
        pending_[0].clear();
        pending_[1].clear();
    }
    // Called after the lock is released, because Publish takes the same mutex itself.
    Publish(std::move(block));
}

void StripStream::CloseColumn()
{
    for (int c = 0; c < 2; ++c) {
        // Two values per channel per column, low then high, so each list holds twice as many
        // values as there are columns.
        pending_[c].push_back(Microvolts(low_[c]));
        pending_[c].push_back(Microvolts(high_[c]));
    }
    ++column_;
    inColumn_ = 0;
}

// Beats in samples [firstSample, endSample) of the output, as [column, "label"].
void StripStream::AddBeats(int64_t firstSample, int64_t endSample, std::string& json)
{
    const double rate = ORVO_STREAM_SAMPLES_PER_S;
    bool first = true;
    while (nextBeat_ < beats_.seconds.size()) {
        // A repeating schedule shifts its times by one period per pass. With beats at 0.2 s and
        // 0.7 s, a period of 1 s and pass 2, they fall at 2.2 s and 2.7 s.
        const double at = beats_.seconds[nextBeat_] + static_cast<double>(pass_) * beats_.periodSeconds;
        const int64_t sample = std::llround(at * rate);
        if (sample >= endSample)
            break;
        // Beats before this block are consumed without output.
        if (sample >= firstSample) {
            json += std::string(first ? "" : ",") + "[" + std::to_string(sample / SamplesPerColumn()) + "," +
                    Quoted(beats_.labels[nextBeat_]) + "]";
            first = false;
        }
        // With a period of zero, the schedule ends after its last beat and stays there.
        if (++nextBeat_ == beats_.seconds.size() && beats_.periodSeconds > 0.0) {
            nextBeat_ = 0;
            ++pass_;
        }
    }
}

void StripStream::Publish(std::string block)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++lastSequence_;
        // Adds the sequence number and the closing brace to the block; beyond 100 blocks the
        // oldest one goes.
        blocks_.push_back("event: strip\ndata: " + block + ",\"sequence\":" + std::to_string(lastSequence_) + "}\n\n");
        if (blocks_.size() > kKeptBlocks)
            blocks_.pop_front();
    }
    published_.notify_all();
}

bool StripStream::WaitNext(int64_t& cursor, std::string& event, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns false on timeout or after Close, leaving the cursor unchanged.
    if (!published_.wait_for(lock, timeout, [&] { return closed_ || lastSequence_ > cursor; }) || closed_)
        return false;
    if (cursor == 0)  // a page that just came starts with the newest block
        cursor = lastSequence_ - 1;
    // A reader that fell behind skips to the oldest kept block. With lastSequence_ 250 and 100
    // blocks kept, firstKept is 151: cursor 120 goes to 151 and cursor 200 goes to 201.
    const int64_t firstKept = lastSequence_ - static_cast<int64_t>(blocks_.size()) + 1;
    cursor = std::max(cursor + 1, firstKept);
    event = blocks_[static_cast<size_t>(cursor - firstKept)];
    return true;
}

void StripStream::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    published_.notify_all();
}

}  // namespace orvoctl::panel

namespace orvoctl::panel {

bool StripStream::closed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

}  // namespace orvoctl::panel
