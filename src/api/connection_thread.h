// Start, stop and join of the connection thread, safe from any thread: a stop
// asked for from inside a callback does not wait for the thread that runs the
// callback, a start made while a stop is under way waits for that stop instead
// of keeping the stopping thread, and only one caller ever joins the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "orvo.h"

// Longest wait for a library thread to end (joins of the connection and poll
// threads). A thread still running after it is held up in a host callback; it
// is then left to end by itself.
constexpr unsigned int THREAD_END_WAIT_MS = 10000;

class ConnectionThreadControl {
public:
    // Sets the connection callback and starts the thread unless it runs. A
    // stop under way is waited for first (not on a library thread), so the
    // stop cannot clear the new callback. False when the thread cannot be
    // started.
    bool Start(void* (*body)(void*), ConnectionCallback callback);
    // Asks the thread to stop. With wait, also waits (bounded) for it to end
    // and joins it.
    void Stop(bool wait);
    // Called by the thread as its last step.
    void Exited();
    bool Running();

private:
    enum class State { Idle, Running, Stopping };
    // With m_mutex held: waits for a stopping thread to end and joins it.
    void FinishStopLocked(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Idle;
    unsigned long m_handle = 0;
    bool m_exited = false;
    bool m_joining = false;
};

extern ConnectionThreadControl g_ConnectionThread;
extern unsigned long g_hConnectDeviceThread;  // 0 = not running
extern std::atomic<int> g_bStopConnectDeviceThread;

// Set when the port vanished; the connection thread cleans up.
extern std::atomic<bool> g_bDeviceLost;

// Wakes the connection thread: it looks at the device (and at a stop request)
// at once instead of at its next pass.
void ReconnectDevice();
// The device vanished: wake the connection thread, which stops the pump and
// closes the port.
void ReportDeviceLost();

// Marks the calling thread as one of the library's own (connection or poll
// thread).
void MarkLibraryThread();
// True on the library's own threads and on any thread that holds the library
// lock: there a call must not wait for the connection thread to end.
bool MustNotWaitForConnectionThread();
