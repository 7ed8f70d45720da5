// Admission of host work between a device request and the batch that answers
// it. While output runs, a host call that talks to the device must do so after
// a request and before its batch. Each request admits the calls that were
// already waiting when it arrived, and no others: a host thread that calls
// setters in a loop gets one turn per request, and the pump takes the library
// lock as soon as the admitted calls are done.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class RequestGate {
public:
    // Host side, without the library lock: waits for the next request.
    // False when none came within the time-out.
    bool Enter(unsigned int timeoutMs);
    // Host side: the admitted call is done with the device.
    void Leave();

    // Pump side: a request is in hand. Admits the waiting calls and returns
    // when they have left, or after waitMs at most.
    void Open(unsigned int waitMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_admitted;  // a request opened the gate
    std::condition_variable m_left;      // an admitted call left
    uint64_t m_generation = 0;           // requests opened so far
    int m_waiting = 0;                   // calls waiting for the next request
    int m_inside = 0;                    // admitted calls not yet left
};

extern RequestGate g_RequestGate;
