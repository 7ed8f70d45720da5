// ORVOReset: every parameter back to its value at load, each through its
// public setter (so each step is skipped when no device is open).
#include "api/pump.h"
#include "api/setter_guard.h"
#include "device/output_stage.h"
#include "engine/parameter_table.h"
#include "orvo.h"
#include "waveforms/loaded_recording.h"

namespace {

// Sets the parameter back to its value at load unless it has it already.
template <typename T>
void Restore(T (*get)(), int (*set)(T), const Parameter<T>& parameter)
{
    // The comparison is exact, so for a double any difference triggers the setter, and an equal
    // value costs no setter call.
    if (get() != parameter.initial)
        set(parameter.initial);
}

// Takes a plain function pointer; the captureless lambdas below convert to it. Runs channels 0 to
// OUTPUT_CHANNEL_COUNT-1 in order.
void ForEachChannel(void (*action)(int channel))
{
    for (int channel = 0; channel < OUTPUT_CHANNEL_COUNT; ++channel)
        action(channel);
}

}  // namespace

extern "C" ORVO_API void ORVOReset(void)
{
    {
        // The guard lives only in this block, so it is released before any setter call below
        // starts.
        SetterGuard guard;
        if (guard.PumpReady())
            ResetHwStatus();
    }
    if (ORVOGetOutputFunction() != FUNC_OFF)
        ORVOSetOutputFunction(FUNC_OFF);
    Restore(ORVOGetAmplitude, ORVOSetAmplitude, AMPLITUDE_MV);
    Restore(ORVOGetFrequency, ORVOSetFrequency, FREQUENCY_HZ);
    // One getter without a channel decides, but when it differs every channel is set.
    if (ORVOGetDCOffset() != DC_OFFSET_MV.initial)
        ForEachChannel([](int channel) { ORVOSetDCOffset(channel, DC_OFFSET_MV.initial); });
    if (ORVOGetDCOffsetVariableMode())
        ForEachChannel([](int channel) { ORVOSetDCOffsetVariableMode(channel, false); });
    if (GetDCOffsetCommonMode())
        SetDCOffsetCommonMode(false);
    Restore(ORVOGetPulseWidth, ORVOSetPulseWidth, PULSE_WIDTH_MS);
    // Set on every channel unconditionally, with no getter check as Restore does.
    ForEachChannel([](int channel) { ORVOSetInputImpedanceMode(channel, INPUT_IMPEDANCE_MODE.initial); });
    if (ORVOGetPacingPulseMode() != 0)
        ORVOSetPacingPulseMode(0);
    Restore(ORVOGetQRSDuration, ORVOSetQRSDuration, QRS_DURATION_MS);
    Restore(ORVOGetTWave, ORVOSetTWave, T_WAVE_MV);
    Restore(ORVOGetPacingAmplitude, ORVOSetPacingAmplitude, PACING_AMPLITUDE_MV);
    Restore(ORVOGetPacingDuration, ORVOSetPacingDuration, PACING_DURATION_MS);
    Restore(ORVOGetPacingRate, ORVOSetPacingRate, PACING_RATE);
    // Called unconditionally.
    ORVOSetPacingRateSynchronized();
    Restore(ORVOGetOvershootTimeConstant, ORVOSetOvershootTimeConstant, OVERSHOOT_TIME_CONSTANT_MS);
    // Also runs when only the noise frequency is nonzero. The setter's first argument 0 clears the
    // frequency along with the amplitude.
    if (GetECG2_27_NoiseAmp() != MAINS_NOISE_MV.initial || GetECG2_27_NoiseFreq() != 0)
        SetECG2_27_Noise(0, MAINS_NOISE_MV.initial);
    // Any one of the three differing resets all three: the test off, then amplitude, then
    // frequency.
    if (GetECG2_27_AAMIDriftTest() || GetECG2_27_AAMIDriftTestAmp() != DRIFT_AMPLITUDE_MV.initial ||
        GetECG2_27_AAMIDriftTestFreq() != DRIFT_FREQUENCY_HZ.initial) {
        SetECG2_27_AAMIDriftTest(false);
        SetECG2_27_AAMIDriftTestAmp(DRIFT_AMPLITUDE_MV.initial);
        SetECG2_27_AAMIDriftTestFreq(DRIFT_FREQUENCY_HZ.initial);
    }
    // The combined setter turns the test off and restores amplitude and frequency in one call.
    if (ORVOGetDynamicRangeTest() || GetDynamicRangeTestAmp() != DYNAMIC_RANGE_MV.initial ||
        GetDynamicRangeTestFreq() != DYNAMIC_RANGE_HZ.initial)
        ORVOSetDynamicRangeTest(false, true, DYNAMIC_RANGE_MV.initial, DYNAMIC_RANGE_HZ.initial);
    // Argument order is on, duration, start, stop, matching the scan rows of the parameter table.
    if (ORVOGetFrequencyScan() || GetFreqScanSineStartFreq() != SCAN_START_HZ.initial ||
        GetFreqScanSineStopFreq() != SCAN_STOP_HZ.initial || GetFreqScanSineDuration() != SCAN_DURATION_S.initial)
        ORVOSetFrequencyScan(false, SCAN_DURATION_S.initial, SCAN_START_HZ.initial, SCAN_STOP_HZ.initial);
    Restore(ORVOGetPDuration, ORVOSetPDuration, P_DURATION_MS);
    Restore(ORVOGetPRInterval, ORVOSetPRInterval, PR_INTERVAL_MS);
    Restore(ORVOGetQTInterval, ORVOSetQTInterval, QT_INTERVAL_MS);
    Restore(ORVOGetPWave, ORVOSetPWave, P_WAVE_MV);
    Restore(ORVOGetSTDeviation, ORVOSetSTDeviation, ST_DEVIATION_MV);
    SetAllOutputState(0);
    // The lock is taken last, for the two plain stores only, and is held until the function
    // returns.
    CAutoCriticalSection lock(g_CriticalSection);
    SetStandardWaveformLoop(true);
    g_bRawVariableDC = false;
}
