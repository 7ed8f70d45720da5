// The dynamic-range test and the sine frequency scan.
#include "api/setter_guard.h"
#include "engine/callbacks.h"
#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"
#include "orvo.h"

extern "C" {

// Turning the test on selects a triangle or square main output, and turning it off switches the
// main output off. The amplitude is checked before the frequency, and the frequency has its own
// error code.
ORVO_API int ORVOSetDynamicRangeTest(bool on, bool triangle, double amplitudeMv, double frequencyHz)
{
    SetterGuard guard(HostWork::StoresOnly);
    if (!guard.Ready())
        return ORVO_ERR_NOT_READY;
    if (!InRange(amplitudeMv, DYNAMIC_RANGE_MV))
        return ORVO_ERR_RANGE;
    if (!InRange(frequencyHz, DYNAMIC_RANGE_HZ))
        return ORVO_ERR_TEST_FREQUENCY_RANGE;
    g_MainOutput = on ? (triangle ? FUNC_TRIANGLE : FUNC_SQUARE) : FUNC_OFF;
    g_DynamicRangeTest = on;
    g_ADynamicRange = amplitudeMv;
    g_FDynamicRange = frequencyHz;
    // The whole set of test values is stored before one change request, so the engine sees them
    // together.
    _ChangeRequested();
    return ORVO_OK;
}

ORVO_API bool ORVOGetDynamicRangeTest(void)
{
    return ReadLocked(g_DynamicRangeTest);
}

// The sine is selected first, always: also a rejected call and a call that
// switches the scan off start from the sine.
ORVO_API int ORVOSetFrequencyScan(bool on, int seconds, double startHz, double stopHz)
{
    SetterGuard guard;
    // PumpReady rather than Ready lets the sine selection below run with no device open; the
    // device check follows it.
    if (!guard.PumpReady())
        return ORVO_ERR_NOT_READY;
    ORVOSetOutputFunction(FUNC_SINE);
    if (!DeviceIsConnected())
        return ORVO_ERR_NOT_READY;
    if (!InRange(startHz, SCAN_START_HZ))
        return ORVO_ERR_SCAN_START_RANGE;
    if (!InRange(stopHz, SCAN_STOP_HZ))
        return ORVO_ERR_SCAN_STOP_RANGE;
    if (!InRange(seconds, SCAN_DURATION_S))
        return ORVO_ERR_SCAN_DURATION_RANGE;
    g_Fstart = startHz;
    g_Ffinal = stopHz;
    g_Fduration = seconds;
    if (on) {
        g_FreqScan1 = true;
        s_FreqScanOn = true;
        s_FreqScanEndPending = false;
        g_F = startHz;
        // Per-sample frequency step. For example, 1 Hz to 11 Hz over 10 s at 1000 samples/s gives
        // (11 - 1) / 10 / 1000 = 0.001 Hz per sample.
        s_Fd = (stopHz - startHz) / seconds / g_nSampleRate;
        g_MainOutput = FUNC_SINE;
        NotifyOutputFunction(FUNC_SINE);
        _ChangeRequested();
    } else if (g_MainOutput != FUNC_OFF) {
        g_MainOutput = FUNC_OFF;
        NotifyOutputFunction(FUNC_OFF);
        _ChangeRequested();
    }
    return ORVO_OK;
}

ORVO_API bool ORVOGetFrequencyScan(void)
{
    return ReadLocked(g_FreqScan1);
}

}  // extern "C"
