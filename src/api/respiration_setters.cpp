// Respiration: the device's impedance settings and the host-side modulation
// of the ECG functions.
#include "api/setter_guard.h"
#include "device/output_stage.h"
#include "engine/device_commands.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "orvo.h"

extern "C" {

// Both device calls take the library lock and wait for the pump like the
// other setters, so their exchanges never interleave with the streaming traffic.
ORVO_API bool SetRespiration(int variation, int frequency, int ratio, int baseline, int apneaTime)
{
    SetterGuard guard;
    if (!guard.Ready())
        return false;
    return SetRespirationSettings(variation, frequency, ratio, baseline, apneaTime);
}

ORVO_API bool EnableRespiration(bool on)
{
    SetterGuard guard;
    g_RespirationEnabled = on;
    if (!on) {
        ClearRespirationSettings();
        s_BaselineModV = 0.0;
        s_AmpModV = 0.0;
        s_FreqModHz = 0.0;
    }
    if (!guard.Ready())
        return false;
    _ChangeRequested();
    SetRelays(true);
    return true;
}

// Takes the library lock (the poll thread reads these values on every
// sample). A rate or ratio below 1 would divide by zero: refused with 0.
ORVO_API int SetRespireAlgorithmParam(int respRate, int ieRatio, int apneaSeconds, int baselinePercent,
                                      int amplitudePercent, int frequencyPercent)
{
    CAutoCriticalSection lock(g_CriticalSection);
    if (!DeviceIsConnected() || respRate < 1 || ieRatio < 1)
        return 0;
    s_OneRespireS = 60.0 / respRate;
    s_ExhaleS = s_OneRespireS * ieRatio / (ieRatio + 1.0);
    s_InhaleS = s_ExhaleS / ieRatio;
    s_OneApneaS = apneaSeconds < 0 ? 0.0 : apneaSeconds;
    s_BaselineModV = g_Amplitude * baselinePercent / 100.0;
    s_AmpModV = g_Amplitude * amplitudePercent / 100.0;
    if (frequencyPercent != 0) {
        s_FreqModHz = g_F * frequencyPercent / 100.0;
        s_FreqModPreEndT = g_fOutputTime;
        s_FreqModEndT = g_fOutputTime + g_fTimePeriod;
    } else {
        s_FreqModHz = 0.0;
    }
    return 1;
}

ORVO_API int EnableExternalRespireModule(bool on)
{
    SetterGuard guard;
    if (!guard.Ready())
        return 1;
    g_ExternalRespireModule = on;
    SetRelays(true);
    return 0;
}

}  // extern "C"
