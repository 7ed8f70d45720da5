/*
 * Implements the gate as a ticket scheme under one mutex. Open advances m_request, moves every
 * waiting call into m_inside, wakes them, then waits on m_left until they leave or the budget runs
 * out, and finally closes. Enter records m_request on arrival and is admitted once that number
 * moves; its ticket is arrival+1, the request that opened. StillOpen and Leave compare a ticket
 * with m_request and m_open, so a call outliving its request changes nothing. DeviceLost wakes
 * every waiter, and those not admitted return 0.
 */
#include "api/request_gate.h"
#include "platform/platform.h"

namespace {

class GateLock {
public:
    explicit GateLock(pthread_mutex_t& mutex) : m_mutex(mutex) { pthread_mutex_lock(&m_mutex); }
    ~GateLock() { pthread_mutex_unlock(&m_mutex); }
    GateLock(const GateLock&) = delete;
    GateLock& operator=(const GateLock&) = delete;

private:
    pthread_mutex_t& m_mutex;
};

}  // namespace

RequestGate::RequestGate()
{
    platform::InitPriorityInheritingMutex(&m_mutex, PTHREAD_MUTEX_NORMAL);
    platform::InitEventCondition(&m_admitted);
    platform::InitEventCondition(&m_left);
}

RequestGate::~RequestGate()
{
    pthread_cond_destroy(&m_left);
    pthread_cond_destroy(&m_admitted);
    pthread_mutex_destroy(&m_mutex);
}

uint64_t RequestGate::Enter(unsigned int timeoutMs)
{
    const struct timespec deadline = platform::DeadlineAfter(timeoutMs);
    GateLock lock(m_mutex);
    const uint64_t arrival = m_request;
    ++m_waiting;
    while (m_request == arrival && !m_deviceLost) {
        if (pthread_cond_timedwait(&m_admitted, &m_mutex, &deadline) == ETIMEDOUT)
            break;
    }
    // Open() counted the call in when the request number moved, even if the
    // time-out fell at the same moment.
    if (m_request == arrival) {
        // Undoes this call's count, so the next Open does not admit a caller that already gave up.
        --m_waiting;
        return 0;
    }
    return arrival + 1;
}

bool RequestGate::StillOpen(uint64_t request)
{
    GateLock lock(m_mutex);
    return m_open && m_request == request;
}

void RequestGate::Leave(uint64_t request)
{
    GateLock lock(m_mutex);
    // A call that was turned back, or that finished after the pump went on,
    // no longer counts.
    if (!m_open || m_request != request)
        return;
    if (--m_inside == 0)
        pthread_cond_broadcast(&m_left);
}

void RequestGate::DeviceLost()
{
    GateLock lock(m_mutex);
    m_deviceLost = true;
    pthread_cond_broadcast(&m_admitted);
}

void RequestGate::Reset()
{
    GateLock lock(m_mutex);
    m_deviceLost = false;
}

void RequestGate::Open(unsigned int budgetMs)
{
    GateLock lock(m_mutex);
    ++m_request;
    m_inside = m_waiting;
    m_waiting = 0;
    m_open = true;
    pthread_cond_broadcast(&m_admitted);
    if (m_inside > 0) {
        const struct timespec deadline = platform::DeadlineAfter(budgetMs);
        while (m_inside > 0) {
            if (pthread_cond_timedwait(&m_left, &m_mutex, &deadline) == ETIMEDOUT)
                break;
        }
    }
    // From here, a late Leave sees m_open false and returns without touching m_inside.
    m_open = false;
    m_inside = 0;
}
