// The registry of host callbacks and its registration exports.
#include "engine/callbacks.h"
#include "platform/globals.h"

std::atomic<ConnectionCallback> g_Callback{nullptr};
std::atomic<SignalOutputCallback> g_GraphCB{nullptr};
std::atomic<PacingOutputCallback> g_PacingGraphCB{nullptr};
std::atomic<OutputFunctionCallback> g_SyncMainFuncCB{nullptr};
std::atomic<FrequencyCallback> g_SyncFreqCB{nullptr};
std::atomic<BaselineResetCallback> g_BaselineResetCB{nullptr};
std::atomic<SyncDCOffsetCallback> g_SyncDCOffsetCB{nullptr};

// The callback is loaded once, so a concurrent re-registration cannot empty it between the test
// and the call.
void NotifyFrequency(double frequency)
{
    if (FrequencyCallback callback = g_SyncFreqCB.load())
        callback(frequency);
}

void NotifyOutputFunction(int function)
{
    if (OutputFunctionCallback callback = g_SyncMainFuncCB.load())
        callback(function);
}

extern "C" {

// Storing null turns these notifications off; each registration replaces the previous callback.
ORVO_API void ORVORegisterSignalOutputCallback(SignalOutputCallback callback)
{
    g_GraphCB.store(callback);
}

ORVO_API void ORVORegisterPacingOutputCallback(PacingOutputCallback callback)
{
    g_PacingGraphCB.store(callback);
}

ORVO_API void ORVORegisterOutputFunctionCallback(OutputFunctionCallback callback)
{
    g_SyncMainFuncCB.store(callback);
}

ORVO_API void ORVORegisterFrequencyCallback(FrequencyCallback callback)
{
    // Only this registration also takes g_CriticalSection, so it waits while any holder of that
    // section, such as code that notifies a frequency change, is running.
    CAutoCriticalSection lock(g_CriticalSection);
    g_SyncFreqCB.store(callback);
}

ORVO_API void RegisterBaselineResetCB(BaselineResetCallback callback)
{
    g_BaselineResetCB.store(callback);
}

ORVO_API void RegisterSyncDCOffsetCB(SyncDCOffsetCallback callback)
{
    g_SyncDCOffsetCB.store(callback);
}

}  // extern "C"
