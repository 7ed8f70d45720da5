#include "platform/platform.h"

#include <cstring>
#include <sched.h>
#include <unistd.h>

// A thread handle holds the pthread_t: an integer on Linux, a pointer on
// macOS, either of which fits an unsigned long on every target.
static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "a thread handle holds a pthread_t");

namespace {

unsigned long HandleFromThread(pthread_t thread)
{
    unsigned long handle = 0;
    std::memcpy(&handle, &thread, sizeof thread);
    return handle;
}

pthread_t ThreadFromHandle(unsigned long handle)
{
    pthread_t thread;
    std::memcpy(&thread, &handle, sizeof thread);
    return thread;
}

}  // namespace

CSimpleCriticalSection::CSimpleCriticalSection()
{
    platform::InitPriorityInheritingMutex(&m_mutex, PTHREAD_MUTEX_RECURSIVE);
}

CSimpleCriticalSection::~CSimpleCriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
}

void CSimpleCriticalSection::Lock()
{
    pthread_mutex_lock(&m_mutex);
    if (m_depth++ == 0)
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool CSimpleCriticalSection::TryLockFor(unsigned int milliseconds)
{
    // Polled: pthread_mutex_timedlock is missing on macOS.
    for (unsigned int waited = 0;; ++waited) {
        if (pthread_mutex_trylock(&m_mutex) == 0)
            break;
        if (waited >= milliseconds)
            return false;
        SleepEx(1);
    }
    if (m_depth++ == 0)
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void CSimpleCriticalSection::Unlock()
{
    if (--m_depth == 0)
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    pthread_mutex_unlock(&m_mutex);
}

// Only the owner can see its own id here; any other thread sees another id
// or none, whatever the timing.
bool CSimpleCriticalSection::HeldByCurrentThread() const
{
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void SleepEx(unsigned int milliseconds)
{
    struct timespec request = platform::DurationOf(milliseconds);
    struct timespec remaining;
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

bool CreateThread(unsigned long* handle, void* (*start)(void*), void* argument)
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, start, argument) != 0)
        return false;
    *handle = HandleFromThread(thread);
    return true;
}

void CloseThread(unsigned long)
{}

void JoinThread(unsigned long handle)
{
    pthread_join(ThreadFromHandle(handle), nullptr);
}

void DetachThread(unsigned long handle)
{
    pthread_detach(ThreadFromHandle(handle));
}

bool CloseHandle(long handle)
{
    return close(static_cast<int>(handle)) == 0;
}

namespace {
// Above ordinary real-time work of the system's own, far below its
// watchdogs and interrupt threads.
constexpr int REALTIME_PRIORITY = 10;
}  // namespace

bool RaiseCurrentThreadToRealtime()
{
    struct sched_param parameters = {};
    parameters.sched_priority = REALTIME_PRIORITY;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}

void ReturnCurrentThreadToNormalPriority()
{
    struct sched_param parameters = {};
    parameters.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &parameters);
}
