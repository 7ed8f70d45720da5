// The common start of every setter: take the library lock and, while output
// runs, wait (up to 3000 ms) for the device's next data request, so that the
// setter's device traffic falls between that request and the batch answering
// it. Then the device must be open.
//
// The wait happens at the request gate, before the lock: the pump never
// waits at the lock for a call that is itself waiting for a request, and each
// request lets through only the calls that were already waiting for it. The
// pump gives the calls it let through a short budget to take the lock before
// it builds the batch. A setter that only stores values says so
// (HostWork::StoresOnly): it needs no place before the batch, so one that
// missed the budget still stores (its value lands in the next batch), where an
// exchange waits for the next request. A call made on a thread that holds the
// lock already (a setter inside a setter, a host callback on the pump's
// thread) waits for the request event instead, as the lock is not to be given
// up there.
#pragma once

#include "api/request_gate.h"
#include "device/link.h"
#include "engine/parameters.h"
#include "platform/globals.h"

constexpr unsigned int PUMP_WAIT_MS = 3000;

class SetterGuard {
public:
    explicit SetterGuard(HostWork work = HostWork::DeviceExchange, unsigned int waitMs = PUMP_WAIT_MS);
    ~SetterGuard();
    SetterGuard(const SetterGuard&) = delete;
    SetterGuard& operator=(const SetterGuard&) = delete;

    // The pump became ready (or output is off).
    bool PumpReady() const { return m_pumpReady; }
    // The pump became ready and a device is open.
    bool Ready() const { return m_pumpReady && DeviceIsConnected(); }

private:
    uint64_t m_turn = 0;  // the request that admitted this call, or 0
    bool m_pumpReady = false;
};

// A getter waits this long at most for the library lock, which a ROM store or
// an upload can hold for seconds.
constexpr unsigned int GETTER_LOCK_WAIT_MS = 100;

// Reads one stored value under the library lock. Should the lock stay taken,
// the value is read without it: values are written whole under the lock,
// and a getter must not wait behind a long device exchange.
template <typename T>
T ReadLocked(const T& value)
{
    if (!g_CriticalSection.TryLockFor(GETTER_LOCK_WAIT_MS)) {
        T copy;
        __atomic_load(&value, &copy, __ATOMIC_RELAXED);
        return copy;
    }
    const T copy = value;
    g_CriticalSection.Unlock();
    return copy;
}
