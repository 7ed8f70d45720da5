// The output pump: the poll thread that answers the device's data requests and
// the builder of the 700-sample batches.
#pragma once

#include <atomic>

#include "engine/upward_calls.h"

void* USBDataPollThread(void*);
void StopCallback();
void SetStandardWaveformLoop(bool loop);
// Whether the poll thread asks for real-time scheduling (default: yes).
void SetPumpRealtimePriority(bool enable);

extern int s_freqDivider;
extern bool s_loopPlay;
extern void (*g_StandardStopCB)();
