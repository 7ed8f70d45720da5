// Band-limited resampling: what passes, what is stopped, and the ends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvo_recordings.h"
#include "recording_files.h"

namespace {

// A unit sine with phase 0 at sample 0.
std::vector<double> Sine(double frequency, double rate, size_t count)
{
    std::vector<double> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
    return samples;
}

std::vector<double> Resampled(const std::vector<double>& in, double inRate, double outRate)
{
    // Sizes the output by ORVORecResampledLength, e.g. 3600 samples from 360/s to 2500/s give
    // 25000, and records a failing resample as a test failure while still returning the buffer.
    std::vector<double> out(
        static_cast<size_t>(ORVORecResampledLength(static_cast<int64_t>(in.size()), inRate, outRate)));
    EXPECT_EQ(ORVORecResample(in.data(), static_cast<int64_t>(in.size()), inRate, out.data(),
                              static_cast<int64_t>(out.size()), outRate),
              ORVOREC_OK);
    return out;
}

// Largest deviation from a unit sine of frequency, away from the ends.
double SineError(const std::vector<double>& samples, double frequency, double rate)
{
    double error = 0.0;
    // Skips a tenth at each end, where the filter lacks neighbours; the reference sine starts at
    // output sample 0, so any time shift counts as error.
    const size_t edge = samples.size() / 10;
    for (size_t i = edge; i + edge < samples.size(); ++i)
        error =
            std::fmax(error, std::fabs(samples[i] - std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate)));
    return error;
}

double Peak(const std::vector<double>& samples)
{
    double peak = 0.0;
    const size_t edge = samples.size() / 10;
    for (size_t i = edge; i + edge < samples.size(); ++i)
        peak = std::fmax(peak, std::fabs(samples[i]));
    return peak;
}

TEST(Resampler, UpsamplingKeepsThePassBandWithinATenthOfADecibel)
{
    // 1 − 10^(−0.005) ≈ 0.0115: the amplitude a unit sine may lose at −0.1 dB, used as the largest
    // allowed deviation.
    const double tenthDb = 1.0 - std::pow(10.0, -0.1 / 20.0);
    // Up from 360/s (Nyquist 180 Hz) to 2500/s and from 250/s to 40000/s.
    const struct {
        double inRate, outRate, frequency;
    } cases[] = {
        {360, 2500, 1.0}, {360, 2500, 50.0}, {360, 2500, 0.78 * 180}, {250, 40000, 0.78 * 125}, {1000, 2500, 390}};
    // Each top frequency is 0.78 of the input's Nyquist: 140.4 of 180, 97.5 of 125, and 390 of
    // 500.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, " + std::to_string(c.inRate) + " -> " +
                     std::to_string(c.outRate));
        const auto out = Resampled(Sine(c.frequency, c.inRate, static_cast<size_t>(4 * c.inRate)), c.inRate, c.outRate);
        EXPECT_LT(SineError(out, c.frequency, c.outRate), tenthDb);
    }
}

TEST(Resampler, DownsamplingStopsWhatLiesAboveTheNewNyquistFrequency)
{
    // 40000/s down to 360/s: 100 Hz passes, 190 Hz (1.06 x Nyquist) and up is
    // at least 75 dB down instead of folding back into the band.
    const auto passed = Resampled(Sine(100.0, 40000, 80000), 40000, 360);
    EXPECT_LT(SineError(passed, 100.0, 360), 0.012);
    for (const double frequency : {190.0, 300.0, 1000.0, 5000.0}) {
        const auto stopped = Resampled(Sine(frequency, 40000, 80000), 40000, 360);
        // −75 dB is 10^(−3.75) ≈ 1.8e-4 of the unit input, measured away from the ends.
        EXPECT_LT(Peak(stopped), std::pow(10.0, -75.0 / 20.0)) << frequency;
    }
}

TEST(Resampler, EndsHoldTheirValuesSoAConstantStaysConstant)
{
    const std::vector<double> constant(100, 1.25);
    for (const double outRate : {40000.0, 333.0, 25.0}) {
        // Every output sample, ends included, is checked, so the filter's reach past the 100 input
        // samples must see 1.25 as well.
        const auto out = Resampled(constant, 100, outRate);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 1.25, 2e-4) << outRate << " " << i;
    }
}

TEST(Resampler, AnEcgGoesUpAndBackDownUnchanged)
{
    using namespace orvo::test;
    auto record = Open(DataPath("100s.hea"));
    ASSERT_TRUE(record);
    const std::vector<double> source = ReadAllMillivolts(record.get(), 0);
    const auto back = Resampled(Resampled(source, 360, 2500), 2500, 360);
    // Going up and back must give exactly the source's length again.
    ASSERT_EQ(back.size(), source.size());
    double low = source[0], high = source[0], error = 0.0;
    for (size_t i = 0; i < source.size(); ++i) {
        low = std::fmin(low, source[i]);
        high = std::fmax(high, source[i]);
        error = std::fmax(error, std::fabs(back[i] - source[i]));
    }
    // The tolerance is 1% of the ECG's peak-to-peak span.
    EXPECT_LT(error, 0.01 * (high - low));
}

TEST(Resampler, RefusesWhatItCannotDo)
{
    double in[4] = {0, 1, 2, 3}, out[8];
    // Refused: a zero input rate, zero input samples, and a null input; a negative length makes
    // ResampledLength return the error code instead of a length.
    EXPECT_EQ(ORVORecResample(in, 4, 0.0, out, 8, 100), ORVOREC_E_ARGUMENT);
    EXPECT_EQ(ORVORecResample(in, 0, 100, out, 8, 200), ORVOREC_E_ARGUMENT);
    EXPECT_EQ(ORVORecResample(nullptr, 4, 100, out, 8, 200), ORVOREC_E_ARGUMENT);
    EXPECT_EQ(ORVORecResampledLength(3600, 360, 2500), 25000);
    EXPECT_EQ(ORVORecResampledLength(-1, 360, 2500), ORVOREC_E_ARGUMENT);
}

}  // namespace
