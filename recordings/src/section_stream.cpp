#include "recordings/section_stream.h"

#include <cmath>

#include "orvo.h"

namespace orvo::rec {

namespace {

constexpr double kStreamRate = ORVO_STREAM_SAMPLES_PER_S;
constexpr size_t kBlock = 4096;  // source or play-rate samples handled at a time

}  // namespace

SectionPlan PlanSection(const PlaySource& source, double start, double seconds, double rate)
{
    SectionPlan plan;
    plan.start = start;
    plan.seconds = seconds;
    plan.rate = rate;
    plan.count = std::max<int64_t>(1, std::llround(seconds * rate));
    plan.streamed = std::llround(static_cast<double>(plan.count) * kStreamRate / rate);
    // The source samples around the section go into the filter too, so that
    // its ends are not cut off sharply.
    const int64_t margin = ResamplerReach(source.rate, rate);
    plan.first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(start * source.rate)) - margin);
    plan.end =
        std::min<int64_t>(source.length, static_cast<int64_t>(std::ceil((start + seconds) * source.rate)) + margin);
    return plan;
}

SectionStream::SectionStream(const PlaySource& source, const SectionPlan& plan) : source_(source), plan_(plan)
{
    const double startInSamples = plan.start * source.rate;
    direct_ = plan.rate == source.rate && startInSamples == std::floor(startInSamples);
    held_ = FirstValid();
    if (direct_) {
        // Already at the play rate: the samples as they are, from the start on.
        for (auto skip = static_cast<int64_t>(startInSamples) - plan.first; skip > 0; --skip)
            NextInput();
    } else {
        resampler_ = std::make_unique<StreamResampler>(source.rate, plan.rate,
                                                       plan.start - static_cast<double>(plan.first) / source.rate);
    }
}

// Invalid samples (NaN) take the last valid value before them, or the first
// valid one of the section's input at its start; an input without any plays 0 mV.
double SectionStream::FirstValid() const
{
    std::vector<double> block(kBlock);
    for (int64_t at = plan_.first; at < plan_.end; at += static_cast<int64_t>(kBlock)) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(kBlock), plan_.end - at);
        source_.read(at, n, block.data());
        for (int64_t i = 0; i < n; ++i)
            if (!std::isnan(block[static_cast<size_t>(i)]))
                return block[static_cast<size_t>(i)];
    }
    return 0.0;
}

void SectionStream::ReadBlock()
{
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(kBlock), plan_.end - plan_.first - read_);
    block_.resize(static_cast<size_t>(n));
    source_.read(plan_.first + read_, n, block_.data());
    for (double& value : block_) {
        if (std::isnan(value))
            value = held_;
        else
            held_ = value;
        value -= plan_.shift;
    }
    read_ += n;
    blockAt_ = 0;
}

// The next source sample of the input, or the last one again past its end.
double SectionStream::NextInput()
{
    if (blockAt_ == block_.size() && read_ < plan_.end - plan_.first)
        ReadBlock();
    if (blockAt_ < block_.size())
        lastInput_ = block_[blockAt_++];
    return lastInput_;
}

double SectionStream::NextPlaySample()
{
    if (direct_)
        return NextInput();
    if (playedAt_ == played_.size()) {
        played_.resize(kBlock);
        size_t got = 0;
        while ((got = resampler_->Pull(played_.data(), kBlock)) == 0) {
            if (read_ == plan_.end - plan_.first && blockAt_ == block_.size()) {
                resampler_->EndInput();
                continue;
            }
            if (blockAt_ == block_.size())
                ReadBlock();
            resampler_->Push(block_.data() + blockAt_, block_.size() - blockAt_);
            blockAt_ = block_.size();
        }
        played_.resize(got);
        playedAt_ = 0;
    }
    return played_[playedAt_++];
}

size_t SectionStream::Next(double* out, size_t most)
{
    size_t done = 0;
    for (; done < most && streamed_ < plan_.streamed; ++done, ++streamed_) {
        // The play-rate sample due now: each is held for the stream samples
        // its period lasts, as liborvo holds a loaded recording's.
        const auto index = static_cast<int64_t>(std::floor(static_cast<double>(streamed_) * plan_.rate / kStreamRate));
        while (playIndex_ < index) {
            playValue_ = NextPlaySample();
            ++playIndex_;
        }
        out[done] = playValue_;
    }
    return done;
}

}  // namespace orvo::rec
