/*
 * Finds R waves in a 250/s signal in the manner of Pan and Tompkins. Process builds three aligned
 * stages (band-passed, slope, and the 150 ms moving mean of the squared slope). CandidatePeaks
 * picks local maxima of the last stage, and DetectQrs walks them in time order, mapping each to an
 * R-wave time with RTime. Thresholds, seeded from the first 2 s, holds the running signal and
 * noise levels that accept or reject each peak. A refractory check, a T-wave slope test and
 * search-back over the noise peaks since the last beat sit around that decision.
 */
#include "qrs_detector.h"

#include <algorithm>
#include <cmath>

namespace orvo::test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLowHz = 5.0;
constexpr double kHighHz = 15.0;
constexpr double kWindowS = 0.150;      // moving-window integration
constexpr double kRefractoryS = 0.180;  // 200 ms in the paper; 180 lets 300/min through
constexpr double kTWaveWindowS = 0.360;
constexpr double kLearningS = 2.0;
constexpr double kSearchBackShare = 1.66;
constexpr double kPeakNeighbourhoodS = 0.075;
constexpr double kBandPassDelayS = 0.040;  // of the largest band-passed deflection after the R wave

// Second-order Butterworth section, run forward.
std::vector<double> Filter(const std::vector<double>& x, double cutoff, bool high)
{
    // Bilinear-transform coefficients with q = 1/sqrt 2. High-pass and low-pass share the
    // denominator (a1, a2) and differ only in the numerator; both use b2 = b0. For 5 Hz at 250/s,
    // k = tan(pi·5/250) ≈ 0.063.
    const double k = std::tan(kPi * cutoff / kDetectorRate);
    const double q = std::sqrt(0.5);
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const double b0 = high ? norm : k * k * norm;
    const double b1 = high ? -2.0 * b0 : 2.0 * b0;
    const double a1 = 2.0 * (k * k - 1.0) * norm;
    const double a2 = (1.0 - k / q + k * k) * norm;
    std::vector<double> y(x.size());
    // The section starts from rest, so a signal that does not begin at zero gives a transient in
    // the first samples, and the learning phase's thresholds are taken over it.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = b0 * x[i] + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

struct Stages {
    std::vector<double> band;        // band-passed
    std::vector<double> slope;       // derivative
    std::vector<double> integrated;  // moving-window integral of the squared slope
};

Stages Process(const std::vector<double>& x)
{
    Stages s;
    // The 5 Hz high-pass followed by the 15 Hz low-pass makes the band-pass.
    s.band = Filter(Filter(x, kLowHz, true), kHighHz, false);
    s.slope.assign(x.size(), 0.0);
    // The stencil reaches four samples back, so the first four slopes stay zero.
    for (size_t i = 4; i < x.size(); ++i)
        s.slope[i] = (2 * s.band[i] + s.band[i - 1] - s.band[i - 3] - 2 * s.band[i - 4]) * kDetectorRate / 8.0;
    // 0.150 × 250 = 37.5 truncates to 37 samples. The first 36 sums hold fewer terms but are still
    // divided by 37.
    const auto window = static_cast<size_t>(kWindowS * kDetectorRate);
    s.integrated.assign(x.size(), 0.0);
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += s.slope[i] * s.slope[i];
        if (i >= window)
            sum -= s.slope[i - window] * s.slope[i - window];
        s.integrated[i] = sum / static_cast<double>(window);
    }
    return s;
}

// Local maxima of the integrated signal, the largest within +-75 ms.
std::vector<size_t> CandidatePeaks(const std::vector<double>& y)
{
    // 0.075 × 250 truncates to a reach of 18 samples. A plateau counts once, at its last sample,
    // because the left test is >= and the right test is >.
    const auto reach = static_cast<size_t>(kPeakNeighbourhoodS * kDetectorRate);
    std::vector<size_t> peaks;
    for (size_t i = 1; i + 1 < y.size(); ++i) {
        if (!(y[i] > 0.0 && y[i] >= y[i - 1] && y[i] > y[i + 1]))
            continue;
        const size_t from = i > reach ? i - reach : 0;
        const size_t to = std::min(y.size(), i + reach + 1);
        // The range includes i itself, and the test is <=, so an equal value elsewhere in the
        // neighbourhood does not reject the peak.
        if (*std::max_element(y.begin() + static_cast<std::ptrdiff_t>(from),
                              y.begin() + static_cast<std::ptrdiff_t>(to)) <= y[i])
            peaks.push_back(i);
    }
    return peaks;
}

// The steepest slope in the window up to the peak is kept as the beat's steepness for the next
// T-wave test.
double MaxSlope(const Stages& s, size_t peak)
{
    const auto window = static_cast<size_t>(kWindowS * kDetectorRate);
    const size_t from = peak > window ? peak - window : 0;
    double largest = 0.0;
    for (size_t i = from; i <= peak; ++i)
        largest = std::max(largest, std::fabs(s.slope[i]));
    return largest;
}

// The R wave: the largest band-passed deflection in the window before the
// integrator's peak (which lags the QRS).
double RTime(const Stages& s, size_t peak)
{
    const auto window = static_cast<size_t>(kWindowS * kDetectorRate);
    const size_t from = peak > window ? peak - window : 0;
    // The comparison is strict, so among equal deflections the earliest wins. Example: the best
    // sample at 500 gives 2.0 − 0.04 = 1.96 s, clamped at 0 near the start.
    size_t best = from;
    for (size_t i = from; i <= peak; ++i)
        if (std::fabs(s.band[i]) > std::fabs(s.band[best]))
            best = i;
    return std::max(0.0, best / kDetectorRate - kBandPassDelayS);
}

class Thresholds {
public:
    explicit Thresholds(const std::vector<double>& y)
    {
        // The first 500 samples seed the levels. Example: a largest value of 400 and a mean of 20
        // give signal 100 and noise 10, so First = 10 + 0.25 × 90 = 32.5 and Second = 16.25.
        // max(1, learn) keeps an empty input from dividing by zero.
        const size_t learn = std::min(y.size(), static_cast<size_t>(kLearningS * kDetectorRate));
        double largest = 0.0, mean = 0.0;
        for (size_t i = 0; i < learn; ++i) {
            largest = std::max(largest, y[i]);
            mean += y[i];
        }
        signal_ = 0.25 * largest;
        noise_ = 0.5 * mean / std::max<size_t>(1, learn);
    }
    double First() const { return noise_ + 0.25 * (signal_ - noise_); }
    double Second() const { return 0.5 * First(); }
    // The share is 0.125 for an ordinary beat and 0.25 for one found by search-back.
    void Signal(double peak, double share = 0.125) { signal_ = share * peak + (1.0 - share) * signal_; }
    void Noise(double peak) { noise_ = 0.125 * peak + 0.875 * noise_; }

private:
    double signal_;
    double noise_;
};

}  // namespace

std::vector<double> DetectQrs(const std::vector<double>& samples)
{
    const Stages s = Process(samples);
    Thresholds thresholds(s.integrated);
    struct Candidate {
        size_t peak;
        double r;  // the R wave it stands for, s
    };
    std::vector<Candidate> qrs;
    std::vector<Candidate> noisePeaks;  // since the last QRS, for search-back
    double meanRr = 0.0;
    double lastSlope = 0.0;
    // accept takes the candidate by value, so a search-back pick is copied before
    // noisePeaks.clear() drops it. The first RR is taken as is, and later ones are weighted 1/8.
    // Clearing the list keeps search-back to peaks since this beat.
    const auto accept = [&](Candidate c, double share) {
        thresholds.Signal(s.integrated[c.peak], share);
        if (!qrs.empty()) {
            const double rr = c.r - qrs.back().r;
            meanRr = meanRr == 0.0 ? rr : 0.125 * rr + 0.875 * meanRr;
        }
        qrs.push_back(c);
        lastSlope = MaxSlope(s, c.peak);
        noisePeaks.clear();
    };
    // Intervals are measured between the R waves the peaks stand for.
    const auto since = [&](const Candidate& c) { return qrs.empty() ? 1e9 : c.r - qrs.back().r; };
    for (size_t peak : CandidatePeaks(s.integrated)) {
        const Candidate c{peak, RTime(s, peak)};
        // A candidate inside the refractory period is dropped outright; it neither lowers the
        // noise level nor joins search-back.
        if (since(c) < kRefractoryS)
            continue;
        // Search back for a missed beat when the gap grew too long.
        if (meanRr > 0.0 && since(c) > kSearchBackShare * meanRr) {
            const Candidate* best = nullptr;
            for (const Candidate& n : noisePeaks)
                if (since(n) >= kRefractoryS && s.integrated[n.peak] > thresholds.Second() &&
                    (best == nullptr || s.integrated[n.peak] > s.integrated[best->peak]))
                    best = &n;
            if (best != nullptr)
                accept(*best, 0.25);
            if (since(c) < kRefractoryS)
                continue;
        }
        const double height = s.integrated[peak];
        if (height > thresholds.First()) {
            // A peak within 360 ms of the last R with less than half that beat's steepest slope is
            // taken as a T wave and falls through to noise.
            const bool tWave = since(c) < kTWaveWindowS && MaxSlope(s, peak) < 0.5 * lastSlope;
            if (!tWave) {
                accept(c, 0.125);
                continue;
            }
        }
        // Every peak that is not accepted raises the noise level and waits as a search-back
        // candidate.
        thresholds.Noise(height);
        noisePeaks.push_back(c);
    }
    std::vector<double> times;
    for (const Candidate& c : qrs)
        times.push_back(c.r);
    return times;
}

}  // namespace orvo::test
