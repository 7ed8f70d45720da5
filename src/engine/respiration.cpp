// Host-side respiration: the breath waveform that modulates the ECG functions
// (baseline wander, amplitude and heart rate) and the apnea seconds of every
// minute signalled to the device.
#include "device/output_stage.h"
#include "engine/engine.h"
#include "engine/parameters.h"

#include <cmath>

double s_OneRespireS = 0.0;
double s_InhaleS = 0.0;
double s_ExhaleS = 0.0;
double s_OneApneaS = 0.0;
double s_BaselineModV = 0.0;
double s_AmpModV = 0.0;
double s_FreqModHz = 0.0;
double s_FreqModPreEndT = 0.0;
double s_FreqModEndT = 0.0;
bool g_ExternalRespireModule = false;

double _solveRespireVoltage(double tau)
{
    if (tau <= s_InhaleS)
        return std::sin(TWO_PI * tau / (2.0 * s_InhaleS));
    const double exhaleTime = tau - s_InhaleS;
    if (exhaleTime <= s_ExhaleS)
        return -std::sin(TWO_PI * exhaleTime / (2.0 * s_ExhaleS));
    return 0.0;
}

double _solveRespireV()
{
    const double t = g_fOutputTime;
    if (s_OneApneaS == 0.0)
        return _solveRespireVoltage(t - s_OneRespireS * std::trunc(t / s_OneRespireS));
    const double m = t - 60.0 * std::trunc(t / 60.0);
    if (m >= 60.0 - s_OneApneaS)
        return 0.0;
    return _solveRespireVoltage(m - s_OneRespireS * std::trunc(m / s_OneRespireS));
}

void EnableApneaByTime(int seconds)
{
    const bool want = (seconds % 60) > 60 - g_nRespirationApneaTime;
    if (want != g_bRespirationApneaEnabled) {
        g_bRespirationApneaEnabled = !g_bRespirationApneaEnabled;
        SetApnea(g_bRespirationApneaEnabled);
    }
}
