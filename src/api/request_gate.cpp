#include "api/request_gate.h"

uint64_t RequestGate::Enter(unsigned int timeoutMs, HostWork work)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t arrival = m_request;
    const bool exchange = work == HostWork::DeviceExchange;
    if (exchange)
        ++m_waitingExchanges;
    const bool admitted = m_admitted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return m_request != arrival || m_deviceLost;
    }) && m_request != arrival;
    // Open() counted an exchange in when the request number moved, even if
    // the time-out fell at the same moment.
    if (!admitted) {
        if (exchange)
            --m_waitingExchanges;
        return 0;
    }
    return arrival + 1;
}

bool RequestGate::StillOpen(uint64_t request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open && m_request == request;
}

void RequestGate::Leave(uint64_t request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An exchange that was turned back, or that finished after the pump went
    // on, no longer counts.
    if (!m_open || m_request != request)
        return;
    if (--m_inside == 0)
        m_left.notify_all();
}

void RequestGate::DeviceLost()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceLost = true;
    m_admitted.notify_all();
}

void RequestGate::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceLost = false;
}

void RequestGate::Open(unsigned int budgetMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_request;
    m_inside = m_waitingExchanges;
    m_waitingExchanges = 0;
    m_open = true;
    m_admitted.notify_all();
    if (m_inside > 0)
        m_left.wait_for(lock, std::chrono::milliseconds(budgetMs), [&] { return m_inside == 0; });
    m_open = false;
    m_inside = 0;
}
