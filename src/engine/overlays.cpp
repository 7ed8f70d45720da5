// Test overlays: mains noise, baseline drift, the dynamic-range sine, the
// +-300 mV DC sweep and the frequency scans.
#include "engine/callbacks.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "engine/upward_calls.h"
#include "orvo.h"

#include <cmath>
#include <cstdlib>

// The sweep's DC level, starting at the rest value that ResetDcSweep restores.
double s_InputDynamicRangeDC = -300.0;
double s_InputDynamicRangeAC = 0.0;
bool s_FreqScanEndPending = false;

namespace {

constexpr double SWEEP_START_S = 20.0;
constexpr double SWEEP_TURN_S = 620.0;
constexpr double SWEEP_END_S = 1220.0;
constexpr double SWEEP_REST_MV = -300.0;
constexpr double SWEEP_STEP_MV = 0.5;
constexpr long SWEEP_STEP_TICKS = 5000;  // half a second in 0.1 ms
constexpr double SWEEP_REPORT_WINDOW_S = 0.0003;

// Several samples can round to the same 0.1 ms tick, so the step for a tick is made only once.
long s_lastSweepStepTick = -1;  // the step already made for this tick

void ReportSweepOffset(int offset)
{
    if (SyncDCOffsetCallback callback = g_SyncDCOffsetCB.load())
        callback(offset);
}

}  // namespace

double MainsNoise()
{
    if (g_MainNoise == 0)
        return 0.0;
    if (g_MainNoise == 3)
        return s_MainsNoiseAmplitude * (2.0 * std::rand() / 2147483647.0 - 1.0);
    // Any nonzero mode other than 1 and 3 plays 60 Hz.
    const double frequency = g_MainNoise == 1 ? 50.0 : 60.0;
    return s_MainsNoiseAmplitude * std::sin(TWO_PI * frequency * g_fOutputTime);
}

double DriftOffset()
{
    const double length = g_AAMIDriftTestWaveLen;
    const double u = g_fOutputTime - length * std::trunc(g_fOutputTime / length);
    const double slope = g_AAMIDriftTestSlope;
    // Triangle of A peak-to-peak: it rises to A/2 at a quarter, falls to -A/2 at three quarters,
    // then returns to 0. Defaults (4 mV, 10 s): slope 0.8 mV/s, +2 mV at 2.5 s, -2 mV at 7.5 s.
    if (u < g_AAMIDriftTestWaveLenQuad)
        return slope * u;
    if (u < g_AAMIDriftTestWaveLenQuad3)
        return g_AAMIDriftTestAmp - slope * u;
    return slope * u - 2.0 * g_AAMIDriftTestAmp;
}

double DynamicRangeOverlay()
{
    // The setting is peak-to-peak, so the sine's peak is half of it.
    return g_ADynamicRange / 2.0 * std::sin(TWO_PI * g_FDynamicRange * g_fOutputTime);
}

void ResetDcSweep()
{
    s_InputDynamicRangeDC = SWEEP_REST_MV;
    s_InputDynamicRangeAC = 0.0;
    s_lastSweepStepTick = -1;
}

double DcSweepMainVoltage()
{
    const double t = g_fOutputTime;
    if (t < SWEEP_START_S || t >= SWEEP_END_S)
        return 0.0;
    // Climbs 1 mV per second of samples before the turn and falls after it. DcSweepDcVoltage
    // zeroes it at each 0.5 s step, so it ramps through the 0.5 mV gap between DC steps.
    s_InputDynamicRangeAC += (t <= SWEEP_TURN_S ? 1.0 : -1.0) / g_nSampleRate;
    return s_InputDynamicRangeAC;
}

double DcSweepDcVoltage()
{
    const double t = g_fOutputTime;
    if (t < SWEEP_START_S) {
        // Reports only in the first 0.3 ms, so the callback fires on a few samples rather than on
        // every one.
        if (t < SWEEP_REPORT_WINDOW_S)
            ReportSweepOffset(static_cast<int>(SWEEP_REST_MV));
        return SWEEP_REST_MV;
    }
    if (t >= SWEEP_END_S) {
        if (t < SWEEP_END_S + SWEEP_REPORT_WINDOW_S)
            ReportSweepOffset(static_cast<int>(SWEEP_REST_MV));
        return SWEEP_REST_MV;
    }
    // t in 0.1 ms ticks, rounded. A multiple of 5000 ticks moves the DC level by 0.5 mV every 0.5
    // s, up until the turn and down after it.
    const long tick = static_cast<long>(t * 10000.0 + 0.5);
    if (tick % SWEEP_STEP_TICKS == 0 && tick != s_lastSweepStepTick) {
        s_lastSweepStepTick = tick;
        s_InputDynamicRangeDC += t <= SWEEP_TURN_S ? SWEEP_STEP_MV : -SWEEP_STEP_MV;
        s_InputDynamicRangeAC = 0.0;
        ReportSweepOffset(static_cast<int>(s_InputDynamicRangeDC));
    }
    return s_InputDynamicRangeDC;
}

void AdvanceFrequencyScan()
{
    // Keeps the fraction of the cycle already played while the period changes. Example: 0.25 s
    // into 1 Hz, with g_F becoming 1.01, the new time is 0.25 × 0.990099 ≈ 0.2475 s.
    const double cycles = g_fOutputTime / g_fTimePeriod;
    const double phase = cycles - std::trunc(cycles);
    g_F += s_Fd;
    g_fTimePeriod = 1.0 / g_F;
    g_fOutputTime = g_fTimePeriod * phase;
}

void _UpdateFreqScanIfRequired()
{
    if (!s_FreqScanOn || s_FreqScanEndPending)
        return;
    NotifyFrequency(g_F);
    // Rounded to five decimals, so a frequency within rounding of either end counts as having
    // reached it.
    const double rounded = std::floor(g_F * 100000.0 + 0.5) / 100000.0;
    if (rounded >= g_Ffinal || rounded <= g_Fstart) {
        NotifyFrequency(-1.0);
        s_FreqScanEndPending = true;
    }
}

void StopFinishedFrequencyScan()
{
    if (!s_FreqScanEndPending)
        return;
    s_FreqScanEndPending = false;
    EndFrequencyScans();
}
