#include "recordings/play.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orvo.h"
#include "orvo_support/number_text.h"
#include "recordings/error.h"
#include "recordings/resampler.h"

namespace orvo::rec {

namespace {

// Rates that divide the 40000 samples/s output: every sample is held for the
// same whole number of output samples.
constexpr double kStreamRate = ORVO_STREAM_SAMPLES_PER_S;
constexpr double kPlayRates[] = {kStreamRate,      kStreamRate / 2,  kStreamRate / 4,  kStreamRate / 5, kStreamRate / 8,
                                 kStreamRate / 10, kStreamRate / 16, kStreamRate / 20, kStreamRate / 40};
constexpr double kLibraryLimitMv = 5.0;  // ORVOLoadRawData limits the main channel to this

struct FreeDeleter {
    void operator()(double* p) const { std::free(p); }
};

// Invalid samples (NaN) take the last valid value before them, or the first
// valid one at the start; a section without any plays 0 mV.
void HoldOverInvalid(std::vector<double>& samples)
{
    double held = 0.0;
    for (const double value : samples)
        if (!std::isnan(value)) {
            held = value;
            break;
        }
    for (double& value : samples) {
        if (std::isnan(value))
            value = held;
        else
            held = value;
    }
}

// The section [start, start + seconds) at rate: the source samples around it
// go into the filter too, so that its ends are not cut off sharply.
std::vector<double> ResampledSection(const PlaySource& source, double start, double seconds, double rate, size_t count)
{
    const int64_t margin = ResamplerReach(source.rate, rate);
    const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(start * source.rate)) - margin);
    const int64_t end =
        std::min<int64_t>(source.length, static_cast<int64_t>(std::ceil((start + seconds) * source.rate)) + margin);
    std::vector<double> input(static_cast<size_t>(end - first));
    source.read(first, end - first, input.data());
    HoldOverInvalid(input);
    std::vector<double> output(count);
    const double startInSamples = start * source.rate;
    if (rate == source.rate && startInSamples == std::floor(startInSamples)) {
        // Already at the play rate: the samples as they are.
        const auto offset = static_cast<size_t>(startInSamples) - static_cast<size_t>(first);
        for (size_t k = 0; k < count; ++k)
            output[k] = input[std::min(offset + k, input.size() - 1)];
    } else {
        Resample(input.data(), input.size(), source.rate, start - static_cast<double>(first) / source.rate,
                 output.data(), count, rate);
    }
    return output;
}

double PlayRate(const ORVORecPlayOptions& options, double seconds, int64_t budget)
{
    if (options.rate != 0.0) {
        if (!(options.rate >= ORVOREC_PLAY_MIN_RATE && options.rate <= ORVOREC_PLAY_MAX_RATE))
            Fail(ORVOREC_E_ARGUMENT, "the play rate must be " + support::FormatNumber(ORVOREC_PLAY_MIN_RATE) + ".." +
                                         support::FormatNumber(ORVOREC_PLAY_MAX_RATE) + " samples/s");
        return options.rate;
    }
    const double rate = ChoosePlayRate(seconds, budget);
    if (rate == 0.0)
        Fail(ORVOREC_E_TOO_LONG, std::to_string(seconds) + " s do not fit " + std::to_string(budget) +
                                     " samples even at 1000 samples/s: play a shorter section or raise the budget");
    return rate;
}

void LoadIntoLibrary(const std::vector<double>& samples, double rate, const ORVORecPlayOptions& options)
{
    // liborvo copies both arrays; the DC array stays all zero, and calloc's
    // untouched pages cost no memory while it is read.
    std::unique_ptr<double, FreeDeleter> dc(static_cast<double*>(std::calloc(samples.size(), sizeof(double))));
    if (!dc)
        Fail(ORVOREC_E_MEMORY, "out of memory for the DC array");
    RAW_ECG_DATA raw{rate, static_cast<int32_t>(samples.size()), const_cast<double*>(samples.data()), dc.get()};
    const int loaded = ORVOLoadRawData(&raw);
    if (loaded != raw.count)
        Fail(ORVOREC_E_DEVICE, "ORVOLoadRawData refused the samples (" + std::to_string(loaded) + ")");
    ORVOEnableLoop(options.loop != 0);
    if (options.startOutput != 0) {
        const int result = ORVOSetOutputFunction(FUNC_FILE);
        if (result != 0)
            Fail(ORVOREC_E_DEVICE,
                 "the output did not start (" + std::to_string(result) + "): is the simulator connected?");
    }
}

}  // namespace

double ChoosePlayRate(double seconds, int64_t maxSamples)
{
    const int64_t budget = maxSamples > 0 ? maxSamples : ORVOREC_PLAY_DEFAULT_MAX_SAMPLES;
    for (const double rate : kPlayRates)
        if (std::llround(seconds * rate) <= budget)
            return rate;
    return 0.0;
}

void PlaySection(const PlaySource& source, const ORVORecPlayOptions& options, ORVORecPlayInfo& info)
{
    const double duration = static_cast<double>(source.length) / source.rate;
    if (!(options.start >= 0.0) || !(options.start < duration))
        Fail(ORVOREC_E_ARGUMENT, "the start " + std::to_string(options.start) + " s lies outside the signal (0.." +
                                     std::to_string(duration) + " s)");
    if (!(options.seconds >= 0.0) || !std::isfinite(options.seconds))
        Fail(ORVOREC_E_ARGUMENT, "the length of the section must be 0 (to the end) or more");
    if (options.maxSamples < 0)
        Fail(ORVOREC_E_ARGUMENT, "the sample budget must not be negative");
    const double rest = duration - options.start;
    const double seconds = options.seconds == 0.0 || options.seconds > rest ? rest : options.seconds;
    const int64_t budget = options.maxSamples > 0 ? options.maxSamples : ORVOREC_PLAY_DEFAULT_MAX_SAMPLES;
    const double rate = PlayRate(options, seconds, budget);
    const int64_t count = std::max<int64_t>(1, std::llround(seconds * rate));
    if (count > budget || count > INT32_MAX)
        Fail(ORVOREC_E_TOO_LONG, std::to_string(count) + " samples at " + std::to_string(rate) +
                                     " samples/s exceed the budget of " + std::to_string(budget));

    const std::vector<double> samples =
        ResampledSection(source, options.start, seconds, rate, static_cast<size_t>(count));
    int64_t clipped = 0;
    for (const double value : samples)
        if (std::fabs(value) > kLibraryLimitMv)
            ++clipped;
    LoadIntoLibrary(samples, rate, options);

    info = ORVORecPlayInfo{};
    info.rate = rate;
    info.count = static_cast<int32_t>(count);
    info.signal = source.signal;
    info.start = options.start;
    info.seconds = seconds;
    info.sourceRate = source.rate;
    info.clipped = clipped;
    info.loop = options.loop != 0 ? 1 : 0;
}

}  // namespace orvo::rec
