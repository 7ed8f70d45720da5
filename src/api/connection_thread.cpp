/*
 * Tracks the connection thread's life through three states under one mutex. Start creates the
 * thread or keeps the running one. Stop raises the stop flag and wakes the thread.
 * FinishStopLocked waits for the thread's own Exited call, then makes the single join that brings
 * the state back to Idle. The stop flag, callback slot and handle are globals that the thread body
 * reads. A thread-local mark and the library-lock check decide when a caller may only ask for a
 * stop, because waiting there would block on itself.
 */
#include "api/connection_thread.h"
#include "api/request_gate.h"
#include "engine/callbacks.h"
#include "platform/globals.h"

#include <chrono>

ConnectionThreadControl g_ConnectionThread;
unsigned long g_hConnectDeviceThread = 0;
std::atomic<int> g_bStopConnectDeviceThread{0};
std::atomic<bool> g_bDeviceLost{false};

namespace {
thread_local bool t_libraryThread = false;
}  // namespace

void MarkLibraryThread()
{
    t_libraryThread = true;
}

bool MustNotWaitForConnectionThread()
{
    // Either case would wait for a thread that cannot end before this caller returns: the
    // connection thread itself, or one blocked on the library lock this caller holds.
    return t_libraryThread || g_CriticalSection.HeldByCurrentThread();
}

void ReconnectDevice()
{
    g_hReconnectEvent.SetEvent();
}

void ReportDeviceLost()
{
    // Set before the wake-up, so the woken connection thread already sees the loss.
    g_bDeviceLost.store(true);
    g_RequestGate.DeviceLost();
    ReconnectDevice();
}

bool ConnectionThreadControl::Start(void* (*body)(void*), ConnectionCallback callback)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state == State::Stopping) {
        if (MustNotWaitForConnectionThread())
            return false;
        FinishStopLocked(lock);
        // FinishStopLocked gives up at its deadline while the old thread has not exited; starting
        // then would make a second thread, so the start fails.
        if (m_state != State::Idle)
            return false;
    }
    g_hReconnectEvent.ResetEvent();
    g_Callback.store(callback);
    // A thread that is already running goes on with only the new callback.
    if (m_state == State::Running)
        return true;
    g_bStopConnectDeviceThread.store(0);
    m_exited = false;
    if (!CreateThread(&m_handle, body, nullptr))
        return false;
    g_hConnectDeviceThread = m_handle;
    m_state = State::Running;
    return true;
}

void ConnectionThreadControl::Stop(bool wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state == State::Idle)
        return;
    if (m_state == State::Running) {
        m_state = State::Stopping;
        g_bStopConnectDeviceThread.store(1);
        g_Callback.store(nullptr);
        ReconnectDevice();
    }
    if (wait && !MustNotWaitForConnectionThread())
        FinishStopLocked(lock);
}

void ConnectionThreadControl::FinishStopLocked(std::unique_lock<std::mutex>& lock)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(THREAD_END_WAIT_MS);
    // Another caller may be joining already: wait for it to finish instead.
    m_changed.wait_until(lock, deadline, [&] { return m_state == State::Idle || (m_exited && !m_joining); });
    // On timeout the state stays Stopping, so a later Start or Stop(true) tries the join again.
    if (m_state == State::Idle || !m_exited)
        return;
    m_joining = true;
    const unsigned long handle = m_handle;
    lock.unlock();
    JoinThread(handle);  // it has returned already: no wait
    lock.lock();
    m_joining = false;
    m_exited = false;
    m_handle = 0;
    g_hConnectDeviceThread = 0;
    m_state = State::Idle;
    m_changed.notify_all();
}

void ConnectionThreadControl::Exited()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exited = true;
    m_changed.notify_all();
}

bool ConnectionThreadControl::Running()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state != State::Idle;
}
