/*
 * Builds one output sample per call from the engine clock. InPeriodTime wraps g_fOutputTime into
 * the period, the selected function's evaluator gives the main channel, and the DC channel comes
 * from the recording for function 18 or from the pacing path otherwise. For the file functions,
 * the played ring's next sample is taken first so evaluators can read it through
 * CurrentRingSample. Once playback has ended, both channels are silenced.
 */
#include "engine/sample_assembly.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "orvo.h"
#include "waveforms/attached_rings.h"

#include <cmath>

std::atomic<bool> s_loopFile{true};

namespace {

bool PlaysFile()
{
    return g_MainOutput == FUNC_FILE || g_MainOutput == FUNC_FILE_WITH_DC;
}

}  // namespace

bool IsEndOfFile()
{
    if (!PlaysFile())
        return false;
    // A played ring ends when its producer's last sample has been played,
    // whether the file functions loop or not: looping is the producer's.
    if (const ORVOSampleRing* ring = PlayedRing())
        return ring->exhausted.load(std::memory_order_acquire);
    // Without a ring, a non-looping recording ends once the clock passes one period.
    return !s_loopFile && g_fOutputTime > g_fTimePeriod;
}

double InPeriodTime()
{
    if (!(g_fTimePeriod > 0.0) || !std::isfinite(g_fTimePeriod))
        return g_fOutputTime;
    // Example: period 0.8 s and clock 2.0 s give 2.0 - 2 × 0.8 = 0.4 s.
    return g_fOutputTime - std::trunc(g_fOutputTime / g_fTimePeriod) * g_fTimePeriod;
}

AssembledSample AssembleSample(SampleUse use)
{
    AssembledSample sample{InPeriodTime(), 0.0, 0.0, 0.0};
    if (use == SampleUse::StandalonePeriod) {
        sample.mainMv = _GetMainFunctionVoltage(sample.t);
        sample.shownMv = sample.mainMv;
        return sample;
    }
    if (PlaysFile())
        if (ORVOSampleRing* ring = PlayedRing())
            CurrentRingSample() = TakeRingSample(*ring);
    const bool fileEnded = IsEndOfFile();
    double pacing = 0.0;
    double main = fileEnded ? 0.0 : _GetMainFunctionVoltage(sample.t);
    double dc;
    if (g_MainOutput == FUNC_FILE_WITH_DC)
        dc = fileEnded ? 0.0 : FileDcVoltage(sample.t);
    else
        dc = _GetPacingV5(pacing);

    // Only when the sine plays with baseline overload. The pacing overshoot is then dropped, and
    // the sine moves to DC while shownMv still shows it.
    const bool baselineReset = g_BaseLineOverload != 0 && g_MainOutput == FUNC_SINE;
    if (!baselineReset)
        main += pacing;
    sample.shownMv = main;
    if (baselineReset) {
        // The overload sine goes to the DC channel.
        dc = main;
        main = 0.0;
    }
    sample.mainMv = main;
    sample.dcMv = dc;
    return sample;
}
