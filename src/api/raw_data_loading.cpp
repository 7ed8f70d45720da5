// ORVOLoadRawData: a recording from host memory. An export of the setters'
// kind: it changes the output stage, so it waits for the pump like them.
#include "api/setter_guard.h"
#include "engine/device_commands.h"
#include "engine/parameters.h"
#include "orvo.h"
#include "waveforms/loaded_recording.h"
#include "waveforms/recording_limits.h"

ORVO_API int ORVOLoadRawData(const RAW_ECG_DATA* raw)
{
    if (raw == nullptr || raw->mainData == nullptr || raw->dcData == nullptr || raw->count < 1)
        return ORVO_LOAD_ERR_INPUT;
    const int count = raw->count;
    RawArrays loaded;
    bool variableDc = false;
    if (!CopyRawArrays(*raw, &loaded, &variableDc)) {
        DropRawArrays();  // the old recording is gone, as after any failed allocation
        return ORVO_LOAD_ERR_INPUT;
    }
    const double rate = raw->sampleRate;
    RawArrays previous;
    {
        // While output runs, the output-stage exchange waits for the pump's
        // next request like every setter, so it cannot cut into the stream.
        SetterGuard guard;
        previous = SwapRawArrays(loaded, count, rate);
        // Only set here; clearing is up to ORVOReset and the function change.
        if (variableDc)
            g_bRawVariableDC = true;
        if (!g_bRawVariableDC)
            g_bVariableDC = false;
        if (guard.PumpReady())
            SetRelays(true);
    }
    FreeRawArrays(previous);
    return rate >= RAW_MIN_RATE && rate <= RAW_MAX_RATE ? count : ORVO_LOAD_ERR_RATE;
}
