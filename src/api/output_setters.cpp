// Selecting the output function and the per-channel output-stage settings.
#include "api/output_function.h"
#include "api/setter_guard.h"
#include "device/output_stage.h"
#include "device/standalone.h"
#include "engine/device_commands.h"
#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"
#include "orvo.h"
#include "waveforms/standard_tables.h"

namespace {
// Two batch times and a margin: a device that streams asks well within it.
constexpr unsigned int FREE_PUMP_WAIT_MS = 250;
}  // namespace

int SelectOutputFunction(int function, unsigned int pumpWaitMs)
{
    if (function == FUNC_IEC247)
        PrepareIec247Pattern(ReadLocked(g_nSpecialWaveform));
    {
        SetterGuard guard(HostWork::DeviceExchange, pumpWaitMs);
        if (!guard.Ready())
            return ORVO_ERR_NOT_READY;
        g_nSampleRate = STREAM_SAMPLES_PER_S;
        // A stop that no request consumed must not reach the next stream.
        g_hStopPlayEvent.ResetEvent();
        g_MainOutput = static_cast<uint32_t>(function);
        SetRelays(false);
        if (function == FUNC_BIPOLAR_EXP)
            _Change();
        else
            _ChangeRequested();
    }
    SleepEx(100);
    return ORVO_OK;
}

void StopOutputForFree()
{
    SelectOutputFunction(FUNC_OFF, FREE_PUMP_WAIT_MS);
}

extern "C" {

ORVO_API int ORVOSetOutputFunction(int function)
{
    return SelectOutputFunction(function, PUMP_WAIT_MS);
}

// Channels outside 0..3 would address bytes past the output-stage block:
// they are refused as out of range.
ORVO_API int ORVOSetOutputLead(int channel, OutputLead lead)
{
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!IsValidChannel(channel))
        return ORVO_ERR_RANGE;
    SetRelays(true);
    return SetOutputLead(channel, lead) ? ORVO_OK : ORVO_ERR_DEVICE_REFUSED;
}

ORVO_API int ORVOSetDCOffset(int channel, int offsetMv)
{
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(offsetMv, DC_OFFSET_MV) || !IsValidChannel(channel))
        return ORVO_ERR_RANGE;
    g_DCSetting = offsetMv;
    SetRelays(true);
    SetDcOffset(channel);
    return ORVO_OK;
}

ORVO_API int ORVOGetDCOffset(void)
{
    return ReadLocked(g_DCSetting);
}

ORVO_API int ORVOSetDCOffsetVariableMode(int channel, bool on)
{
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!IsValidChannel(channel))
        return ORVO_ERR_RANGE;
    g_bVariableDC = on;
    g_bTestVariableDC[channel] = on;
    SetRelays(true);
    SetDcOffset(channel);
    return ORVO_OK;
}

ORVO_API bool ORVOGetDCOffsetVariableMode(void)
{
    return ReadLocked(g_bVariableDC);
}

ORVO_API int ORVOSetInputImpedanceMode(int channel, int mode)
{
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(mode, INPUT_IMPEDANCE_MODE) || !IsValidChannel(channel))
        return ORVO_ERR_RANGE;
    SetInputImpedanceMode(channel, mode);
    return ORVO_OK;
}

ORVO_API int ORVOGetInputImpedanceMode(int channel)
{
    SetterGuard guard;
    if (!guard.PumpReady())
        return ORVO_ERR_NOT_READY;
    if (!IsValidChannel(channel))
        return ORVO_ERR_RANGE;
    return GetInputImpedanceMode(channel);
}

ORVO_API int ORVOSetSignalGroundToGNDGround(int channel, bool on)
{
    SetterGuard guard;
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!IsValidChannel(channel))
        return ORVO_ERR_RANGE;
    SetSignalGroundToGNDGround(channel, on);
    return ORVO_OK;
}

ORVO_API int ORVOGetSignalGroundToGNDGround(int channel)
{
    SetterGuard guard;
    if (!guard.Ready())
        return 1;
    if (!IsValidChannel(channel))
        return ORVO_ERR_RANGE;
    return GetSignalGroundToGNDGround(channel) ? 1 : 0;
}

// Standalone playback from the device's memory. The host uses it while
// streaming is off; should output run, it waits for the pump's request like
// the setters (-1 when none comes), so its exchanges never cut into the stream.
// A step the device does not take (waveform information, upload, start or
// stop) is reported with -2, so a host never takes a failed upload for success.
ORVO_API int ORVOOutputSignal(int outputFunction)
{
    SetterGuard guard;
    if (!guard.PumpReady())
        return ORVO_ERR_NOT_READY;
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    if (outputFunction == 0 || outputFunction > 8)
        return StopOutput() ? ORVO_OK : ORVO_ERR_DEVICE_REFUSED;
    g_hStopPlayEvent.ResetEvent();
    g_MainOutput = static_cast<uint32_t>(outputFunction);
    g_fVoltageRange = 5.0;
    if (!WriteWaveformInfo() || !WriteRawData() || !OutputSignal())
        return ORVO_ERR_DEVICE_REFUSED;
    return ORVO_OK;
}

}  // extern "C"
