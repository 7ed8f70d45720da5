// The connection manager: the thread that finds, prepares and supervises the
// simulator and cleans up after it.
#pragma once

#include <atomic>

#include "api/connection_thread.h"
#include "orvo.h"

extern std::atomic<int> g_nPortNumber;  // -1 = scan
extern std::atomic<int> g_bConnected;

// A streaming device must send its next request within this time for the
// watchdog pass to run; otherwise the link counts as failed.
constexpr unsigned int WATCHDOG_REQUEST_WAIT_MS = 5000;

bool DoInit(ConnectionCallback callback);
void ConnectedHandler(bool connected);
void NotifyListener(bool connected);
void WinEventCb(unsigned int message, unsigned int wParam, unsigned long lParam);
void _OnDisconnected();
