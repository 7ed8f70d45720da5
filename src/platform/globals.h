// The library's process-wide lock and events. Every layer uses them, so they
// are declared at the bottom; api/main.cpp defines them, in the order in
// which they are constructed at load and destroyed at unload.
#pragma once

#include "platform/platform.h"

// Serialises all device traffic and all changes of output state. Recursive.
extern CSimpleCriticalSection g_CriticalSection;

extern CAutoResetEvent g_hConnectedEvent;         // ORVOConnect saw a connection
extern CAutoResetEvent g_hReconnectEvent;         // wakes the connection thread
extern CAutoResetEvent g_hStopPlayEvent;          // stop request for the pump
extern CManualResetEvent g_hPollingEvent;         // set while a device is connected
extern CManualResetEvent g_hProcessRequestEvent;  // a device data request is in hand
