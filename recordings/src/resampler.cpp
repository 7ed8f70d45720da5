#include "recordings/resampler.h"

#include <cmath>
#include <vector>

namespace orvo::rec {

namespace {

constexpr int kTableStepsPerCrossing = 512;  // linear interpolation error below 2e-6
constexpr double kKaiserBeta = 8.0;          // about 80 dB stop band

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
    const double cutoff = RESAMPLER_CUTOFF * std::fmin(1.0, outRate / inRate);
    return static_cast<int64_t>(std::ceil(RESAMPLER_ZERO_CROSSINGS / cutoff)) + 1;
}

void Resample(const double* in, size_t inCount, double inRate, double offset, double* out, size_t outCount,
              double outRate)
{
    if (inCount == 0)
        return;
    const std::vector<double>& table = KernelTable();
    // Cutoff in cycles per input sample, times two: the kernel's zero crossings
    // lie 1 / cutoff input samples apart.
    const double cutoff = RESAMPLER_CUTOFF * std::fmin(1.0, outRate / inRate);
    const double reach = RESAMPLER_ZERO_CROSSINGS / cutoff;
    const double tableScale = cutoff * kTableStepsPerCrossing;
    const auto last = static_cast<int64_t>(inCount) - 1;
    for (size_t k = 0; k < outCount; ++k) {
        const double x = (offset + static_cast<double>(k) / outRate) * inRate;  // position in input samples
        const auto low = static_cast<int64_t>(std::ceil(x - reach));
        const auto high = static_cast<int64_t>(std::floor(x + reach));
        double sum = 0.0;
        for (int64_t j = low; j <= high; ++j) {
            const double position = std::fabs(x - static_cast<double>(j)) * tableScale;
            const auto step = static_cast<size_t>(position);
            if (step + 1 >= table.size())
                continue;
            const double fraction = position - static_cast<double>(step);
            const double weight = table[step] + (table[step + 1] - table[step]) * fraction;
            const int64_t index = j < 0 ? 0 : (j > last ? last : j);
            sum += weight * in[index];
        }
        out[k] = sum * cutoff;
    }
}

}  // namespace orvo::rec
