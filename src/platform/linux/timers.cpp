// Periodic POSIX timers delivering real-time signals. Their handlers only mark
// the two process-wide timer events signalled.
#include "platform/platform.h"

#include <csignal>
#include <cstring>

namespace {

void onSigTimer1Timer(int, siginfo_t*, void*)
{
    g_hSigTimer1Event.SetFlagFromSignalHandler();
}

void onSigTimer2Timer(int, siginfo_t*, void*)
{
    g_hSigTimer2Event.SetFlagFromSignalHandler();
}

void TimerSetHandler(int signalNumber, void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // SA_SIGINFO selects the three-argument sa_sigaction form, and the empty mask blocks no extra
    // signals while a handler runs.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = handler;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

TimerHandle CreateNewTimer(unsigned int milliseconds, unsigned int& signalNumber)
{
    const int number = static_cast<int>(signalNumber);
    // Only SIGRTMIN and SIGRTMIN + 1 get a handler; with any other number the timer is still
    // created and that signal keeps its current disposition.
    if (number == SIGRTMIN)
        TimerSetHandler(number, onSigTimer1Timer);
    else if (number == SIGRTMIN + 1)
        TimerSetHandler(number, onSigTimer2Timer);

    timer_t timerId;
    struct sigevent event;
    std::memset(&event, 0, sizeof event);
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = number;
    event.sigev_value.sival_ptr = &timerId;
    if (timer_create(CLOCK_REALTIME, &event, &timerId) != 0)
        return nullptr;

    struct itimerspec period;
    // Setting the interval equal to the first expiry makes the timer fire every period, e.g. 20 ms
    // gives 0 s and 20000000 ns. A zero it_value leaves the timer disarmed.
    period.it_value = platform::DurationOf(milliseconds);
    period.it_interval = period.it_value;
    if (timer_settime(timerId, 0, &period, nullptr) != 0) {
        timer_delete(timerId);
        return nullptr;
    }
    return reinterpret_cast<TimerHandle>(timerId);
}

int DeleteTimer(unsigned int, TimerHandle& handle)
{
    // A null handle is a no-op returning 0. Otherwise the result of timer_delete is returned (0 on
    // success), and the handle is left unchanged.
    if (handle == nullptr)
        return 0;
    return timer_delete(reinterpret_cast<timer_t>(handle));
}
