/*
 * Resamples with one windowed-sinc table that is built on first use and shared by every kernel.
 * Resample computes a whole buffer of outputs at once. StreamResampler takes the same input in
 * pieces through Push, hands out each output through Pull as soon as the input its kernel reaches
 * has arrived, and then drops input that no later output needs. Its window_ holds the inputs from
 * windowStart_ on, starting at position head_, so input i sits at window_[i - windowStart_ +
 * head_].
 */
#include "recordings/resampler.h"

#include <climits>
#include <cmath>
#include <vector>

namespace orvo::rec {

namespace {

// Table entries per zero crossing of the sinc; values between entries are interpolated linearly.
constexpr int kTableStepsPerCrossing = 512;  // linear interpolation error below 2e-6
constexpr double kKaiserBeta = 8.0;          // about 80 dB stop band

// The modified Bessel function I0 by its power series: each term is the previous one times
// (x/2k)^2, so term k is ((x/2)^k / k!)^2. Summing stops after 49 terms, or once a term is below
// 1e-17 of the sum; for x = 0 it returns 1.
double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50 && term > 1e-17 * sum; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

// sinc(u) x Kaiser window, for u in zero-crossing units 0..RESAMPLER_ZERO_CROSSINGS.
const std::vector<double>& KernelTable()
{
    // Built once, on the first call, as a function-local static. Entry i holds u = i/512 zero
    // crossings. The window is 1 at u = 0 and falls to 1/I0(beta) at the last crossing; fmax keeps
    // rounding from taking the root of a negative number.
    static const std::vector<double> table = [] {
        const int steps = RESAMPLER_ZERO_CROSSINGS * kTableStepsPerCrossing;
        std::vector<double> values(static_cast<size_t>(steps) + 2, 0.0);
        const double norm = BesselI0(kKaiserBeta);
        for (int i = 0; i <= steps; ++i) {
            const double u = static_cast<double>(i) / kTableStepsPerCrossing;
            const double ratio = u / RESAMPLER_ZERO_CROSSINGS;
            const double window = BesselI0(kKaiserBeta * std::sqrt(std::fmax(0.0, 1.0 - ratio * ratio))) / norm;
            const double sinc = i == 0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
            values[static_cast<size_t>(i)] = sinc * window;
        }
        return values;  // the extra last entry stays 0 for interpolation at the edge
    }();
    return table;
}

}  // namespace

int64_t ResamplerReach(double inRate, double outRate)
{
    // When the rate goes down, the cutoff shrinks with outRate/inRate, so the kernel spans more
    // input samples. Halving the rate halves the cutoff and about doubles the reach, which is
    // rounded up and given one sample more.
    const double cutoff = RESAMPLER_CUTOFF * std::fmin(1.0, outRate / inRate);
    return static_cast<int64_t>(std::ceil(RESAMPLER_ZERO_CROSSINGS / cutoff)) + 1;
}

ResamplerKernel::ResamplerKernel(double inRate, double outRate)
    : table_(KernelTable()), inRate_(inRate), outRate_(outRate),
      cutoff_(RESAMPLER_CUTOFF * std::fmin(1.0, outRate / inRate)), reach_(RESAMPLER_ZERO_CROSSINGS / cutoff_),
      tableScale_(cutoff_ * kTableStepsPerCrossing)
{}

void Resample(const double* in, size_t inCount, double inRate, double offset, double* out, size_t outCount,
              double outRate)
{
    if (inCount == 0)
        return;
    const ResamplerKernel kernel(inRate, outRate);
    const auto last = static_cast<int64_t>(inCount) - 1;
    for (size_t k = 0; k < outCount; ++k)
        out[k] = kernel.At(kernel.Position(offset, static_cast<int64_t>(k)), last,
                           [in](int64_t index) { return in[index]; });
}

StreamResampler::StreamResampler(double inRate, double outRate, double offset)
    : kernel_(inRate, outRate), offset_(offset)
{}

void StreamResampler::Push(const double* in, size_t count)
{
    window_.insert(window_.end(), in, in + count);
    pushed_ += static_cast<int64_t>(count);
}

// Once EndInput has run, every output counts as ready, so Pull fills all of most and the caller
// decides how many to take.
bool StreamResampler::Ready(int64_t k) const
{
    if (pushed_ == 0)
        return false;
    const double x = kernel_.Position(offset_, k);
    return ended_ || kernel_.Highest(x) <= pushed_ - 1;
}

int64_t StreamResampler::InputWanted() const
{
    if (ended_)
        return 0;
    const int64_t highest = kernel_.Highest(kernel_.Position(offset_, next_));
    return std::max<int64_t>(1, highest + 1 - pushed_);
}

size_t StreamResampler::Pull(double* out, size_t most)
{
    size_t done = 0;
    const int64_t last = ended_ ? pushed_ - 1 : INT64_MAX;
    while (done < most && Ready(next_)) {
        const double x = kernel_.Position(offset_, next_);
        const double* window = window_.data();
        const int64_t shift = static_cast<int64_t>(head_) - windowStart_;
        out[done++] = kernel_.At(x, std::min(last, pushed_ - 1),
                                 [window, shift](int64_t index) { return window[index + shift]; });
        ++next_;
    }
    Forget();
    return done;
}

// Drops the input no later output reaches.
void StreamResampler::Forget()
{
    const int64_t lowest = std::min(pushed_ - 1, kernel_.Lowest(kernel_.Position(offset_, next_)));
    if (lowest <= windowStart_)
        return;
    head_ += static_cast<size_t>(lowest - windowStart_);
    windowStart_ = lowest;
    // Input is dropped by moving head_. The vector is erased only when at least kForgetAtLeast
    // entries and half of it are dead, which keeps erasing rare.
    if (head_ < kForgetAtLeast || 2 * head_ < window_.size())
        return;
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
}

}  // namespace orvo::rec
