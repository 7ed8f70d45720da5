// Setters of the waveform parameters that follow the common pattern: guard,
// range check, store, then apply at once (_Change) or at the period end, as
// engine/parameter_table.h says.
#include "api/setter_guard.h"
#include "device/protocol.h"
#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"
#include "orvo.h"

namespace {

// Shared body of the plain setters. The range check comes before the store, so a rejected value
// leaves target unchanged and applies nothing.
int SetValue(double value, const Parameter<double>& parameter, double& target)
{
    SetterGuard guard(HostWork::StoresOnly);
    // Not ready covers both cases Ready checks: the pump wait running out and no open device.
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(value, parameter))
        return ORVO_ERR_RANGE;
    target = value;
    ApplyChange(parameter);
    return ORVO_OK;
}

}  // namespace

extern "C" {

ORVO_API int ORVOSetAmplitude(double amplitudeMv)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(amplitudeMv, AMPLITUDE_MV))
        return ORVO_ERR_RANGE;
    // The range is checked before the overload, so an out-of-range value still returns
    // ORVO_ERR_RANGE. An in-range value is refused with its own code while a baseline overload is
    // flagged.
    if (g_BaseLineOverload != 0)
        return ORVO_ERR_AMPLITUDE_BASELINE_RESET;
    g_Amplitude = amplitudeMv;
    ApplyChange(AMPLITUDE_MV);
    return ORVO_OK;
}

ORVO_API int ORVOSetFrequency(double frequencyHz)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(frequencyHz, FREQUENCY_HZ))
        return ORVO_ERR_RANGE;
    // Pulse and triangle-pulse outputs cap the frequency below the general range. A value inside
    // FREQUENCY_HZ but above PULSE_MAX_FREQUENCY_HZ is refused only for those two functions.
    if (frequencyHz > PULSE_MAX_FREQUENCY_HZ && (g_MainOutput == FUNC_PULSE || g_MainOutput == FUNC_TRIANGLE_PULSE))
        return ORVO_ERR_RANGE;
    // While a scan runs it drives g_F itself, so a manual frequency is refused until the scan
    // ends.
    if (s_FreqScanOn)
        return ORVO_ERR_FREQUENCY_SCAN_RUNNING;
    if (g_BaseLineOverload != 0)
        return ORVO_ERR_FREQUENCY_BASELINE_RESET;
    g_F = frequencyHz;
    ApplyChange(FREQUENCY_HZ);
    return ORVO_OK;
}

ORVO_API int ORVOSetPulseWidth(double widthMs)
{
    return SetValue(widthMs, PULSE_WIDTH_MS, g_PulseWidth);
}

ORVO_API int ORVOSetQRSDuration(double durationMs)
{
    return SetValue(durationMs, QRS_DURATION_MS, g_QRSDuration);
}

ORVO_API int ORVOSetTWave(double amplitudeMv)
{
    return SetValue(amplitudeMv, T_WAVE_MV, g_CusT);
}

ORVO_API int ORVOSetPDuration(double durationMs)
{
    return SetValue(durationMs, P_DURATION_MS, g_PDuration);
}

// A PR interval below 50 ms takes the P duration with it; a P duration below
// 50 ms (left by such a short PR interval) is raised back to 50 ms.
ORVO_API int ORVOSetPRInterval(double intervalMs)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(intervalMs, PR_INTERVAL_MS))
        return ORVO_ERR_RANGE;
    g_PRInterval = intervalMs;
    // Traced: a PR of 40 ms sets the P duration to 40. A later PR of 120 ms finds the P duration
    // below the low bound and raises it to P_DURATION_MS.low.
    if (intervalMs < P_DURATION_MS.low)
        g_PDuration = intervalMs;
    else if (g_PDuration < P_DURATION_MS.low)
        g_PDuration = P_DURATION_MS.low;
    ApplyChange(PR_INTERVAL_MS);
    return ORVO_OK;
}

ORVO_API int ORVOSetQTInterval(double intervalMs)
{
    return SetValue(intervalMs, QT_INTERVAL_MS, g_QTInterval);
}

ORVO_API int ORVOSetPWave(double amplitudeMv)
{
    return SetValue(amplitudeMv, P_WAVE_MV, g_CusP);
}

ORVO_API int ORVOSetSTDeviation(double levelMv)
{
    return SetValue(levelMv, ST_DEVIATION_MV, g_CusST);
}

ORVO_API int ORVOSetSTSegment(double durationMs)
{
    return SetValue(durationMs, ST_SEGMENT_MS, g_STSegment);
}

ORVO_API int ORVOSetTDuration(double durationMs)
{
    return SetValue(durationMs, T_DURATION_MS, g_TDuration);
}

ORVO_API int ORVOSetPacingAmplitude(double amplitudeMv)
{
    // Default DeviceExchange guard, because this setter goes on to call
    // ORVOSetDCOffsetVariableMode per channel. Those nested setters run on a thread that holds the
    // lock, so their guards take the held-lock path.
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(amplitudeMv, PACING_AMPLITUDE_MV))
        return ORVO_ERR_RANGE;
    g_PA = amplitudeMv;
    // Pacing pulses travel on the DC path of every channel.
    if (amplitudeMv != 0.0) {
        for (int channel = 0; channel < OUTPUT_CHANNEL_COUNT; ++channel)
            ORVOSetDCOffsetVariableMode(channel, true);
    }
    ApplyChange(PACING_AMPLITUDE_MV);
    return ORVO_OK;
}

ORVO_API int ORVOSetPacingDuration(double durationMs)
{
    return SetValue(durationMs, PACING_DURATION_MS, g_PacingDuration);
}

ORVO_API int ORVOSetPacingRate(unsigned int pulsesPerMinute)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(pulsesPerMinute, PACING_RATE))
        return ORVO_ERR_RANGE;
    g_PacingRate = pulsesPerMinute;
    // Setting an explicit rate ends synchronized mode.
    g_pacingSynchronized = false;
    ApplyChange(PACING_RATE);
    return ORVO_OK;
}

ORVO_API int ORVOSetPacingRateSynchronized(void)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    // The synchronized rate follows the current frequency: 1.2 Hz gives 72 pulses/min, which must
    // lie in PACING_RATE. g_PacingRate itself is left unchanged and no parameter change is
    // applied.
    const double synchronizedRate = 60.0 * g_F;  // pulses/min
    if (!(synchronizedRate >= PACING_RATE.low && synchronizedRate <= PACING_RATE.high))
        return ORVO_ERR_RANGE;
    g_pacingSynchronized = true;
    return ORVO_OK;
}

ORVO_API int ORVOSetPacingPulseMode(int mode)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    // The mode is stored as given, converted to unsigned, and a change is requested directly
    // rather than through ApplyChange.
    g_PacingPulse = static_cast<uint32_t>(mode);
    _ChangeRequested();
    return ORVO_OK;
}

ORVO_API int ORVOSetOvershootTimeConstant(unsigned int timeConstantMs)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(timeConstantMs, OVERSHOOT_TIME_CONSTANT_MS))
        return ORVO_ERR_RANGE;
    g_PacingOvershootTC = timeConstantMs;
    ApplyChange(OVERSHOOT_TIME_CONSTANT_MS);
    return ORVO_OK;
}

ORVO_API int ORVOSetOvershootAmplitude(double amplitudeMv)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    // The sign is dropped: -0.5 and 0.5 both store 0.5, and the range check sees only the
    // magnitude.
    const double magnitude = amplitudeMv < 0.0 ? -amplitudeMv : amplitudeMv;
    if (!InRange(magnitude, OVERSHOOT_AMPLITUDE_MV))
        return ORVO_ERR_RANGE;
    g_POA = magnitude;
    ApplyChange(OVERSHOOT_AMPLITUDE_MV);
    return ORVO_OK;
}

// Getters read under the library lock: the pump changes some of these values
// while it plays (the frequency during a scan, for one).
ORVO_API int ORVOGetOutputFunction(void)
{
    // The stored function is converted to int for the C interface.
    return static_cast<int>(ReadLocked(g_MainOutput));
}
ORVO_API double ORVOGetAmplitude(void)
{
    return ReadLocked(g_Amplitude);
}
ORVO_API double ORVOGetFrequency(void)
{
    // While a scan runs, successive calls can return different values with no setter in between.
    return ReadLocked(g_F);
}
ORVO_API double ORVOGetPulseWidth(void)
{
    return ReadLocked(g_PulseWidth);
}
ORVO_API double ORVOGetQRSDuration(void)
{
    return ReadLocked(g_QRSDuration);
}
ORVO_API double ORVOGetTWave(void)
{
    return ReadLocked(g_CusT);
}
ORVO_API double ORVOGetPDuration(void)
{
    return ReadLocked(g_PDuration);
}
ORVO_API double ORVOGetPRInterval(void)
{
    return ReadLocked(g_PRInterval);
}
ORVO_API double ORVOGetQTInterval(void)
{
    return ReadLocked(g_QTInterval);
}
ORVO_API double ORVOGetPWave(void)
{
    return ReadLocked(g_CusP);
}
ORVO_API double ORVOGetSTDeviation(void)
{
    return ReadLocked(g_CusST);
}
ORVO_API double ORVOGetSTSegment(void)
{
    return ReadLocked(g_STSegment);
}
ORVO_API double ORVOGetTDuration(void)
{
    return ReadLocked(g_TDuration);
}
ORVO_API double ORVOGetPacingAmplitude(void)
{
    return ReadLocked(g_PA);
}
ORVO_API double ORVOGetPacingDuration(void)
{
    return ReadLocked(g_PacingDuration);
}
ORVO_API unsigned int ORVOGetPacingRate(void)
{
    return ReadLocked(g_PacingRate);
}
ORVO_API int ORVOGetPacingPulseMode(void)
{
    return static_cast<int>(ReadLocked(g_PacingPulse));
}
ORVO_API unsigned int ORVOGetOvershootTimeConstant(void)
{
    return ReadLocked(g_PacingOvershootTC);
}
ORVO_API double ORVOGetOvershootAmplitude(void)
{
    return ReadLocked(g_POA);
}

}  // extern "C"
