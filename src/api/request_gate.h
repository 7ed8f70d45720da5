// Admission of host work between a device request and the batch that answers
// it. While output runs, a host call that talks to the device must do so after
// a request and before its batch; a call that only stores a value takes effect
// from the batch that answers the request that admitted it (and fails when the
// device stopped asking).
//
// Each request admits the calls that were already waiting when it arrived, and
// no others, so a host thread that calls setters in a loop gets one turn per
// request. The pump waits for the admitted calls of both kinds, but within a
// budget: an admitted exchange that has not taken the library lock when the
// budget is spent is turned back to the next request, and an admitted store
// made after it lands in the next batch.
#pragma once

#include <cstdint>
#include <pthread.h>

// What a host call does once admitted.
enum class HostWork {
    StoresOnly,      // changes engine values under the library lock, no device traffic
    DeviceExchange,  // exchanges commands with the device
};

class RequestGate {
public:
    RequestGate();
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Host side, without the library lock: waits for the next request. Returns
    // the number of the request that admitted the call, or 0 when none came
    // within the time-out. An admitted call must Leave.
    uint64_t Enter(unsigned int timeoutMs);
    // Host side, with the library lock held: true while the request that
    // admitted a device exchange still takes host work. When false, the pump
    // has gone on to its batch and the call must wait for the next request.
    bool StillOpen(uint64_t request);
    // Host side: the call admitted by this request is done.
    void Leave(uint64_t request);

    // Pump side, without the library lock: a request is in hand. Admits the
    // waiting calls and returns when they have left, or after budgetMs at
    // most; then the request takes no more host work.
    void Open(unsigned int budgetMs);

    // The device is gone: no request will come, so waiting calls give up at
    // once, and so do later ones until Reset() (the next connection).
    void DeviceLost();
    void Reset();

private:
    // Inherits priority: the real-time pump takes it after host threads.
    pthread_mutex_t m_mutex;
    pthread_cond_t m_admitted;  // a request opened the gate
    pthread_cond_t m_left;      // an admitted call left
    uint64_t m_request = 0;     // requests opened so far (the current one)
    bool m_open = false;        // the current request still takes host work
    int m_waiting = 0;          // calls waiting for the next request
    int m_inside = 0;           // calls admitted by the current request, not yet left
    bool m_deviceLost = false;
};

extern RequestGate g_RequestGate;
