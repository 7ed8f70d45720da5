/*
 * Implements SetterGuard. The constructor takes the library lock, first waiting at the request
 * gate while output runs. The destructor releases the lock and then leaves the gate with the turn
 * that admitted the call.
 */
#include "api/setter_guard.h"

#include <chrono>

namespace {

// Time left until the deadline in whole milliseconds, truncated and clamped at 0 once passed; for
// example, 2999.6 ms left gives 2999.
unsigned int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<unsigned int>(left.count()) : 0u;
}

}  // namespace

SetterGuard::SetterGuard(HostWork work, unsigned int waitMs)
{
    // A thread that already holds the lock takes it once more, so the destructor's single Unlock
    // balances this call. It then waits on the request event instead of the gate, and output being
    // off counts as ready.
    if (g_CriticalSection.HeldByCurrentThread()) {
        g_CriticalSection.Lock();
        m_pumpReady = !g_bECGGoing || g_hProcessRequestEvent.WaitTimeout(waitMs) == WAIT_SIGNALLED;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        uint64_t turn = 0;
        if (g_bECGGoing) {
            turn = g_RequestGate.Enter(MillisecondsLeft(deadline));
            // Turn 0 means the gate wait ran out. The lock is still taken so the destructor can
            // unlock, and the call is ready only if output stopped in the meantime.
            if (turn == 0) {
                g_CriticalSection.Lock();
                m_pumpReady = !g_bECGGoing;
                return;
            }
        }
        g_CriticalSection.Lock();
        m_turn = turn;
        // Output may have started between the look at it and the lock; an
        // exchange whose request went on to its batch waits for the next one.
        if (!g_bECGGoing || (turn != 0 && (work == HostWork::StoresOnly || g_RequestGate.StillOpen(turn)))) {
            m_pumpReady = true;
            return;
        }
        // Not admitted: the lock is given back and the loop waits for the next request, with only
        // the time left before the same deadline.
        g_CriticalSection.Unlock();
    }
}

SetterGuard::~SetterGuard()
{
    g_CriticalSection.Unlock();
    if (m_turn != 0)
        g_RequestGate.Leave(m_turn);
}
