#include "api/setter_guard.h"

#include <chrono>

namespace {

unsigned int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<unsigned int>(left.count()) : 0u;
}

}  // namespace

SetterGuard::SetterGuard(unsigned int waitMs)
{
    if (g_CriticalSection.HeldByCurrentThread()) {
        g_CriticalSection.Lock();
        m_pumpReady = !g_bECGGoing || g_hProcessRequestEvent.WaitTimeout(waitMs) == WAIT_SIGNALLED;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (g_bECGGoing && !m_admitted) {
            m_admitted = g_RequestGate.Enter(MillisecondsLeft(deadline));
            if (!m_admitted) {
                g_CriticalSection.Lock();
                m_pumpReady = !g_bECGGoing;
                return;
            }
        }
        g_CriticalSection.Lock();
        // Output may have started between the look at it and the lock.
        if (!g_bECGGoing || m_admitted) {
            m_pumpReady = true;
            return;
        }
        g_CriticalSection.Unlock();
    }
}

SetterGuard::~SetterGuard()
{
    g_CriticalSection.Unlock();
    if (m_admitted)
        g_RequestGate.Leave();
}
