#include "api/request_gate.h"

bool RequestGate::Enter(unsigned int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t arrival = m_generation;
    ++m_waiting;
    const bool admitted =
        m_admitted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_generation != arrival; });
    // Open() counted this call in when the generation moved, even if the
    // time-out fell at the same moment.
    if (!admitted)
        --m_waiting;
    return admitted;
}

void RequestGate::Leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_inside == 0)
        m_left.notify_all();
}

void RequestGate::Open(unsigned int waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_generation;
    m_inside += m_waiting;
    m_waiting = 0;
    if (m_inside == 0)
        return;
    m_admitted.notify_all();
    m_left.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return m_inside == 0; });
}
