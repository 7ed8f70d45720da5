// Band-limited resampling with a Kaiser-windowed sinc kernel, for any ratio
// of rates. The kernel is tabulated once; each output sample interpolates it
// at its own phase. A whole array is resampled at once (Resample), a stream of
// any length block by block (StreamResampler): both compute every output
// sample with the same arithmetic, so they give the same numbers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::rec {

// Zero crossings of the sinc on each side of the kernel's centre.
constexpr int RESAMPLER_ZERO_CROSSINGS = 24;
// Cutoff as a fraction of the lower of the two Nyquist frequencies.
constexpr double RESAMPLER_CUTOFF = 0.9;

// Input samples the kernel reaches on each side of an output instant.
int64_t ResamplerReach(double inRate, double outRate);

// One output sample from the input samples around its instant.
class ResamplerKernel {
public:
    ResamplerKernel(double inRate, double outRate);

    // Output k's instant in input samples: input j lies at j / inRate,
    // output k at offset + k / outRate seconds.
    double Position(double offset, int64_t k) const { return (offset + static_cast<double>(k) / outRate_) * inRate_; }
    int64_t Lowest(double x) const { return static_cast<int64_t>(std::ceil(x - reach_)); }
    int64_t Highest(double x) const { return static_cast<int64_t>(std::floor(x + reach_)); }

    // The value at x of inputs 0..last (sample(j) gives input j); beyond its
    // ends the input holds its end values.
    template <typename Sample>
    double At(double x, int64_t last, Sample sample) const
    {
        double sum = 0.0;
        for (int64_t j = Lowest(x); j <= Highest(x); ++j) {
            double weight = 0.0;
            if (!Weight(std::fabs(x - static_cast<double>(j)), weight))
                continue;
            sum += weight * sample(j < 0 ? 0 : (j > last ? last : j));
        }
        return sum * cutoff_;
    }

private:
    // The kernel at distance input samples; false beyond its reach.
    bool Weight(double distance, double& weight) const
    {
        const double position = distance * tableScale_;
        const auto step = static_cast<size_t>(position);
        if (step + 1 >= table_.size())
            return false;
        const double fraction = position - static_cast<double>(step);
        weight = table_[step] + (table_[step + 1] - table_[step]) * fraction;
        return true;
    }

    const std::vector<double>& table_;
    double inRate_;
    double outRate_;
    double cutoff_;  // in cycles per input sample, times two
    double reach_;   // input samples on each side
    double tableScale_;
};

// out[k] = the band-limited value of in (sample j at time j / inRate) at
// time offset + k / outRate. Beyond its ends in holds its end values.
void Resample(const double* in, size_t inCount, double inRate, double offset, double* out, size_t outCount,
              double outRate);

// The same for input that comes in pieces: Push what arrives, Pull the
// output samples whose inputs are all there, EndInput when no more comes
// (the last input then holds beyond the end). Keeps only the input the next
// output samples reach.
class StreamResampler {
public:
    StreamResampler(double inRate, double outRate, double offset);

    void Push(const double* in, size_t count);
    void EndInput() { ended_ = true; }
    // Up to most output samples, in order from output 0; returns how many.
    size_t Pull(double* out, size_t most);
    // Input samples still needed before the next output sample is ready.
    int64_t InputWanted() const;
    int64_t pulled() const { return next_; }

private:
    static constexpr size_t kForgetAtLeast = 4096;  // input dropped at a time
    bool Ready(int64_t k) const;
    void Forget();

    ResamplerKernel kernel_;
    double offset_;
    std::vector<double> window_;  // inputs windowStart_ - head_ .. pushed_ - 1
    size_t head_ = 0;             // where input windowStart_ lies in window_
    int64_t windowStart_ = 0;
    int64_t pushed_ = 0;
    int64_t next_ = 0;
    bool ended_ = false;
};

}  // namespace orvo::rec
