#include "length_detector.h"

#include <algorithm>
#include <cmath>

#include "qrs_detector.h"

namespace orvo::test {

namespace {

// The method's constants are stated for samples of 200 units per mV at
// 250 samples/s; the signal is scaled to them.
constexpr double kUnitsPerMv = 200.0;
constexpr int kLowPassSpan = 5;  // samples: the low-pass y = 2y1 - y2 + x - 2x5 + x10
constexpr double kLowPassGain = kLowPassSpan * kLowPassSpan;
constexpr double kLengthScale = 1.25 * kUnitsPerMv * kUnitsPerMv / kDetectorRate;
constexpr double kWindowS = 0.130;
constexpr double kLearningS = 8.0;
// 250 ms in the paper, which would stop at 240/min: here 80 % of the mean
// of the last eight intervals within 160..250 ms.
constexpr double kEyeClosingS = 0.250;
constexpr double kShortestEyeClosingS = 0.160;
constexpr double kEyeClosingShareOfRr = 0.8;
constexpr double kRrAveraging = 1.0 / 8.0;
constexpr double kExpectPeriodS = 2.5;
constexpr double kMinRise = 10.0;  // a crossing whose surroundings vary less is no QRS

std::vector<double> LowPass(const std::vector<double>& samples)
{
    const auto x = [&](long i) { return kUnitsPerMv * samples[static_cast<size_t>(std::max(0L, i))]; };
    std::vector<double> y(samples.size());
    double y1 = kLowPassGain * x(0), y2 = y1;
    for (long i = 0; i < static_cast<long>(samples.size()); ++i) {
        const double next = 2.0 * y1 - y2 + x(i) - 2.0 * x(i - kLowPassSpan) + x(i - 2 * kLowPassSpan);
        y2 = y1;
        y1 = next;
        y[static_cast<size_t>(i)] = next / kLowPassGain;
    }
    return y;
}

// The length of the filtered curve over the window ending at each sample,
// less that of a flat line (so that the thresholds, shares of the QRS's
// length, stand clear of the baseline's).
std::vector<double> LengthTransform(const std::vector<double>& y)
{
    const auto window = static_cast<size_t>(kWindowS * kDetectorRate);
    const double flat = std::sqrt(kLengthScale);
    std::vector<double> element(y.size()), length(y.size());
    double sum = 0.0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double dy = i > 0 ? y[i] - y[i - 1] : 0.0;
        element[i] = std::sqrt(kLengthScale + dy * dy) - flat;
        sum += element[i];
        if (i >= window)
            sum -= element[i - window];
        length[i] = sum;
    }
    return length;
}

class Detector {
public:
    explicit Detector(std::vector<double> length) : lt_(std::move(length))
    {
        const size_t learn = std::min(lt_.size(), static_cast<size_t>(kLearningS * kDetectorRate));
        double sum = 0.0;
        for (size_t i = 0; i < learn; ++i)
            sum += lt_[i];
        t0_ = learn > 0 ? sum / static_cast<double>(learn) : 0.0;
        floor_ = t0_;
        ta_ = 3.0 * t0_;
    }

    std::vector<double> Run()
    {
        // The learning pass adapts the thresholds; the second one reports.
        Pass(static_cast<long>(kLearningS * kDetectorRate), 2.0 * t0_, false);
        return Pass(static_cast<long>(lt_.size()), t0_, true);
    }

private:
    double At(long i) const { return lt_[static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(lt_.size()) - 1))]; }

    std::vector<double> Pass(long end, double t1, bool report)
    {
        std::vector<double> onsets;
        const long half = static_cast<long>(kEyeClosingS * kDetectorRate / 2.0);
        const auto expect = static_cast<long>(kExpectPeriodS * kDetectorRate);
        long timer = 0;
        long last = -1;
        double meanRr = 0.0;  // samples
        for (long t = 0; t < end && t < static_cast<long>(lt_.size()); ++t) {
            if (At(t) <= t1) {
                if (++timer > expect && ta_ > floor_) {
                    ta_ -= 1.0;
                    t1 = ta_ / 3.0;
                }
                continue;
            }
            timer = 0;
            double highest = At(t), lowest = At(t);
            for (long k = 1; k < half; ++k) {
                highest = std::max(highest, At(t + k));
                lowest = std::min(lowest, At(t - k));
            }
            if (highest <= lowest + kMinRise)
                continue;
            if (report)
                onsets.push_back(Onset(t, half, highest) / kDetectorRate);
            if (last >= 0)
                meanRr = meanRr > 0.0 ? meanRr + kRrAveraging * (t - last - meanRr) : static_cast<double>(t - last);
            last = t;
            ta_ += (highest - ta_) / 10.0;
            t1 = ta_ / 3.0;
            const long shortest = std::lround(kShortestEyeClosingS * kDetectorRate);
            t += meanRr > 0.0 ? std::clamp(std::lround(kEyeClosingShareOfRr * meanRr), shortest, 2 * half) : 2 * half;
        }
        return onsets;
    }

    // Walking back from the crossing: where the length rose by less than the
    // onset step for four samples in a row, less the filter's delay.
    double Onset(long t, long half, double highest) const
    {
        const double step = highest / 100.0 + 2.0;
        for (long k = t; k > t - half; --k) {
            bool flat = true;
            for (long j = 0; j < 4 && flat; ++j)
                flat = At(k - j) - At(k - j - 1) < step;
            if (flat)
                return std::max(0L, k - 2 * kLowPassSpan);
        }
        return std::max(0L, t - 5);
    }

    std::vector<double> lt_;
    double t0_ = 0.0;
    double floor_ = 0.0;
    double ta_ = 0.0;
};

}  // namespace

std::vector<double> DetectQrsByLength(const std::vector<double>& samples)
{
    if (samples.size() < 2)
        return {};
    return Detector(LengthTransform(LowPass(samples))).Run();
}

}  // namespace orvo::test
