/*
 * Timing helpers and Windows-style events built on a pthread mutex and condition variable.
 * DurationOf and DeadlineAfter turn a relative millisecond count into the absolute deadline, on
 * EventClock, that pthread_cond_timedwait expects. CEventBase keeps m_signalled under m_mutex.
 * SetEvent wakes one waiter for an auto-reset event and all waiters for a manual-reset one, and a
 * successful wait on an auto-reset event clears the flag again. WaitForMultipleObjects does not
 * block on a shared condition: it polls each event with a zero timeout about once per millisecond.
 */
#include "platform/platform.h"

#include <unistd.h>

namespace platform {

// 2500 ms splits into 2 s and 500 * 1000000 = 500000000 ns.
struct timespec DurationOf(unsigned int milliseconds)
{
    struct timespec duration;
    duration.tv_sec = static_cast<time_t>(milliseconds / 1000);  // at most 4294967: fits any time_t
    duration.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    return duration;
}

struct timespec DeadlineAfter(unsigned int milliseconds)
{
    const struct timespec duration = DurationOf(milliseconds);
    struct timespec deadline;
    clock_gettime(EventClock(), &deadline);
    deadline.tv_sec += duration.tv_sec;
    deadline.tv_nsec += duration.tv_nsec;
    // Each tv_nsec is below one second, so their sum is below two seconds and a single carry
    // normalises it, e.g. 0.7 s + 0.5 s gives +1 s and 0.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

bool DeadlinePassed(const struct timespec& deadline)
{
    struct timespec now;
    clock_gettime(EventClock(), &now);
    // A deadline equal to the current time does not count as passed; only a strictly later time
    // does.
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec > deadline.tv_nsec);
}

void InitPriorityInheritingMutex(pthread_mutex_t* mutex, int type)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, type);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    // When the system refuses priority inheritance, the mutex is made again with the same type and
    // no protocol.
    if (pthread_mutex_init(mutex, &attributes) != 0) {
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

}  // namespace platform

CEventBase::CEventBase(bool initialState, bool autoReset) : m_signalled(initialState), m_autoReset(autoReset)
{
    // The pump sets and reads events that host threads wait on.
    platform::InitPriorityInheritingMutex(&m_mutex, PTHREAD_MUTEX_RECURSIVE);
    // Deadlines from DeadlineAfter are read on EventClock, so the condition has to measure
    // timedwait against that same clock.
    platform::InitEventCondition(&m_condition);
}

CEventBase::~CEventBase()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void CEventBase::WakeWaiters()
{
    // Only one waiter can consume an auto-reset signal, so one wake-up is enough; a manual-reset
    // event stays set and lets every waiter through.
    if (m_autoReset)
        pthread_cond_signal(&m_condition);
    else
        pthread_cond_broadcast(&m_condition);
}

void CEventBase::SetEvent()
{
    pthread_mutex_lock(&m_mutex);
    // The flag is set under the mutex before the wake-up, so a woken waiter that rechecks it in
    // its loop sees it.
    m_signalled = true;
    WakeWaiters();
    pthread_mutex_unlock(&m_mutex);
}

void CEventBase::ResetEvent()
{
    pthread_mutex_lock(&m_mutex);
    // A reset wakes nobody; it only makes later waits block.
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

void CEventBase::Wait()
{
    pthread_mutex_lock(&m_mutex);
    // The loop covers spurious wake-ups, and the case where another auto-reset waiter consumed the
    // flag first.
    while (!m_signalled)
        pthread_cond_wait(&m_condition, &m_mutex);
    if (m_autoReset)
        m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

unsigned int CEventBase::WaitTimeout(unsigned int milliseconds)
{
    // A zero timeout polls without blocking, and still consumes a signal on an auto-reset event.
    // WaitForMultipleObjects relies on this.
    if (milliseconds == 0) {
        pthread_mutex_lock(&m_mutex);
        const bool signalled = m_signalled;
        if (m_autoReset)
            m_signalled = false;
        pthread_mutex_unlock(&m_mutex);
        return signalled ? WAIT_SIGNALLED : WAIT_TIMEOUT_STATUS;
    }

    // The deadline is absolute and taken before locking, so time spent waiting for the mutex or in
    // spurious wake-ups does not stretch the wait.
    const struct timespec deadline = platform::DeadlineAfter(milliseconds);
    pthread_mutex_lock(&m_mutex);
    for (;;) {
        if (m_signalled) {
            if (m_autoReset)
                m_signalled = false;
            pthread_mutex_unlock(&m_mutex);
            return WAIT_SIGNALLED;
        }
        // Any other return, including a spurious wake-up, loops back to recheck the flag before
        // waiting again.
        if (pthread_cond_timedwait(&m_condition, &m_mutex, &deadline) == ETIMEDOUT) {
            pthread_mutex_unlock(&m_mutex);
            return WAIT_TIMEOUT_STATUS;
        }
    }
}

unsigned int WaitForSingleObject(CEvent* event, unsigned int milliseconds)
{
    return event->WaitTimeout(milliseconds);
}

int WaitForMultipleObjects(unsigned int count, CEvent** events, int waitAll, unsigned int milliseconds)
{
    if (waitAll != 0)
        return static_cast<int>(WAIT_TIMEOUT_STATUS);

    // INFINITE_TIMEOUT, and only that value, means no deadline: the loop then runs until an event
    // is signalled.
    const bool hasDeadline = milliseconds < INFINITE_TIMEOUT;
    struct timespec deadline = {0, 0};
    if (hasDeadline)
        deadline = platform::DeadlineAfter(milliseconds);

    for (;;) {
        for (unsigned int index = 0; index < count; ++index) {
            // Lower indexes are checked first and the scan stops at the first hit, so when several
            // events are signalled only the first one found is consumed.
            if (events[index]->WaitTimeout(0) == WAIT_SIGNALLED)
                return static_cast<int>(index);
        }
        if (hasDeadline && platform::DeadlinePassed(deadline))
            return static_cast<int>(WAIT_TIMEOUT_STATUS);
        // The 1 ms poll also notices flags that the timer signal handlers set without any wake-up.
        usleep(1000);
    }
}
