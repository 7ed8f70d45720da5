/*
 * Plays a strip through liborvo. It chooses or checks a sample rate, renders the strip into a main
 * buffer and a DC buffer, and loads them as raw data. It then sets looping and optionally starts
 * file playback, using the DC-carrying function only when the strip has pacing. Every failure
 * throws RhythmError with its code.
 */
#include "rhythms/play.h"

#include <cmath>
#include <vector>

#include "orvo.h"
#include "rhythms/error.h"
#include "rhythms/settings.h"

namespace orvo::rhy {

int64_t SampleCount(const Strip& strip, double rate)
{
    // A 10 s strip at 500 samples/s gives 5000 samples.
    return std::llround(strip.duration * rate);
}

bool HasPulses(const Strip& strip)
{
    // Pacing counts whether it comes as stand-alone pulses or as atrial or ventricular pacing on
    // any beat.
    if (!strip.pulses.empty())
        return true;
    for (const auto& beat : strip.beats)
        if (beat.atrialPacing != 0.0 || beat.ventricularPacing != 0.0)
            return true;
    return false;
}

Played PlayStrip(const Strip& strip, const ORVORhyPlayOptions& options)
{
    // A maxSamples of 0 or less selects the default budget.
    const int64_t budget = options.maxSamples > 0 ? options.maxSamples : ORVOREC_PLAY_DEFAULT_MAX_SAMPLES;
    double rate = options.rate;
    if (rate == 0.0) {
        // A rate of 0 asks for an automatic rate that fits the budget. If even the lowest rate
        // does not fit, 0 comes back and the call fails with ORVORHY_E_TOO_LONG.
        rate = ORVORecChoosePlayRate(strip.duration, budget);
        if (rate == 0.0)
            Fail(ORVORHY_E_TOO_LONG, "a strip of " + FormatNumber(strip.duration) + " s does not fit " +
                                         std::to_string(budget) + " samples even at 1000 samples/s");
    }
    // The test is written as a negation so that a NaN rate also fails.
    if (!(rate >= ORVOREC_PLAY_MIN_RATE && rate <= ORVOREC_PLAY_MAX_RATE))
        Fail(ORVORHY_E_RANGE, "the play rate must be " + FormatNumber(ORVOREC_PLAY_MIN_RATE) + ".." +
                                  FormatNumber(ORVOREC_PLAY_MAX_RATE) + " samples/s, not " + FormatNumber(rate));
    const int64_t count = SampleCount(strip, rate);
    if (count > budget)
        Fail(ORVORHY_E_TOO_LONG, std::to_string(count) + " samples are over the budget of " + std::to_string(budget));
    if (count < 1)
        Fail(ORVORHY_E_ARGUMENT, "the strip is empty");
    std::vector<double> main(static_cast<size_t>(count));
    std::vector<double> dc(static_cast<size_t>(count));
    Render(strip, rate, 0, main.data(), dc.data(), count);
    RAW_ECG_DATA raw{rate, static_cast<int32_t>(count), main.data(), dc.data()};
    const int loaded = ORVOLoadRawData(&raw);
    if (loaded < 0)
        Fail(ORVORHY_E_DEVICE, "liborvo refused the samples (ORVOLoadRawData: " + std::to_string(loaded) + ")");
    ORVOEnableLoop(options.loop != 0);
    // The function is chosen even when output is not started, and it is returned so the caller can
    // start it later.
    const int function = HasPulses(strip) ? FUNC_FILE_WITH_DC : FUNC_FILE;
    if (options.startOutput != 0) {
        const int result = ORVOSetOutputFunction(function);
        if (result != 0)
            Fail(ORVORHY_E_DEVICE,
                 "liborvo did not start the output (ORVOSetOutputFunction: " + std::to_string(result) + ")");
    }
    return Played{rate, count, function};
}

}  // namespace orvo::rhy
