// Wait semantics of the events, the waits on several events, sleeps and the
// recursive critical section.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "test_helpers.h"

namespace {

using orvo::test::Clock;
using orvo::test::MillisecondsSince;

// A zero timeout only polls. An unset event gives the timeout status. A set event gives
// WAIT_SIGNALLED once, and that successful wait clears it, so the next poll times out again.
TEST(AutoResetEvent, ZeroTimeoutPollConsumesTheSignal)
{
    CAutoResetEvent event(false);
    EXPECT_EQ(event.WaitTimeout(0), WAIT_TIMEOUT_STATUS);
    event.SetEvent();
    EXPECT_EQ(event.WaitTimeout(0), WAIT_SIGNALLED);
    EXPECT_EQ(event.WaitTimeout(0), WAIT_TIMEOUT_STATUS);
}

// Sets do not add up: two sets leave a single signal, so a wait right after the first successful
// one times out.
TEST(AutoResetEvent, TwoSetsBeforeAWaitAreConsumedByOneWait)
{
    CAutoResetEvent event(false);
    event.SetEvent();
    event.SetEvent();
    EXPECT_EQ(event.WaitTimeout(10), WAIT_SIGNALLED);
    EXPECT_EQ(event.WaitTimeout(0), WAIT_TIMEOUT_STATUS);
}

TEST(AutoResetEvent, InitialStateSignalledIsConsumedByWait)
{
    CAutoResetEvent event(true);
    event.Wait();
    EXPECT_EQ(event.WaitTimeout(0), WAIT_TIMEOUT_STATUS);
}

// Two threads each wait up to 1500 ms. The 100 ms sleep lets both block before the single set, so
// exactly one of them must see WAIT_SIGNALLED and the other must run out its timeout.
TEST(AutoResetEvent, SetEventWakesOneBlockedWaiter)
{
    CAutoResetEvent event(false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (event.WaitTimeout(1500) == WAIT_SIGNALLED)
                ++woken;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    event.SetEvent();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 1);
}

// Unlike the auto-reset event, a successful wait leaves this event signalled. Only ResetEvent
// clears it.
TEST(ManualResetEvent, StaysSignalledUntilReset)
{
    CManualResetEvent event(false);
    event.SetEvent();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(event.WaitTimeout(0), WAIT_SIGNALLED);
    event.ResetEvent();
    EXPECT_EQ(event.WaitTimeout(0), WAIT_TIMEOUT_STATUS);
}

// Four threads wait with no timeout. None is released after 100 ms, and one set must then let all
// four through; otherwise the joins would never return.
TEST(ManualResetEvent, SetEventReleasesEveryBlockedWaiter)
{
    CManualResetEvent event(false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++released;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(released.load(), 0);
    event.SetEvent();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 4);
}

// 1500 ms is a whole second plus 500 ms, so the deadline must carry the extra part into the next
// second. The lower bound leaves 10 ms of slack for clock granularity, and 4000 caps how late the
// wait may end.
TEST(EventWait, TimeoutOf1500msCarriesIntoTheNextSecond)
{
    CAutoResetEvent event(false);
    const auto start = Clock::now();
    EXPECT_EQ(event.WaitTimeout(1500), WAIT_TIMEOUT_STATUS);
    const long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 1490);
    EXPECT_LT(elapsed, 4000);
}

// WaitForSingleObject returns ETIMEDOUT on timeout and 0 when the event is signalled, and
// WAIT_TIMEOUT_STATUS has the same value as ETIMEDOUT.
TEST(EventWait, TimeoutStatusIsThePlatformTimeoutCode)
{
    EXPECT_EQ(WAIT_TIMEOUT_STATUS, static_cast<unsigned int>(ETIMEDOUT));
    CManualResetEvent event(false);
    EXPECT_EQ(WaitForSingleObject(&event, 0), static_cast<unsigned int>(ETIMEDOUT));
    event.SetEvent();
    EXPECT_EQ(WaitForSingleObject(&event, 0), 0u);
}

// The setter fires after about 50 ms. The 4000 ms bound shows that the 5000 ms wait ended on the
// signal and not on its timeout.
TEST(EventWait, SignalFromAnotherThreadEndsTheWaitEarly)
{
    CAutoResetEvent event(false);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        event.SetEvent();
    });
    const auto start = Clock::now();
    EXPECT_EQ(event.WaitTimeout(5000), WAIT_SIGNALLED);
    EXPECT_LT(MillisecondsSince(start), 4000);
    setter.join();
}

// A third argument of 1 asks to wait for all events. Even with both events set, the call returns
// the timeout status, and first keeps its signal.
TEST(WaitForMultipleObjects, WaitAllIsRefusedAtOnce)
{
    CAutoResetEvent first(true), second(true);
    CEvent* events[] = {&first, &second};
    EXPECT_EQ(WaitForMultipleObjects(2, events, 1, 1000), static_cast<int>(WAIT_TIMEOUT_STATUS));
    EXPECT_EQ(first.WaitTimeout(0), WAIT_SIGNALLED);  // nothing consumed
}

// Both events are set. Index 0 is returned, only first is cleared, and second still holds its
// signal.
TEST(WaitForMultipleObjects, ReturnsTheFirstSignalledIndexAndConsumesOnlyIt)
{
    CAutoResetEvent first(true), second(true);
    CEvent* events[] = {&first, &second};
    EXPECT_EQ(WaitForMultipleObjects(2, events, 0, 100), 0);
    EXPECT_EQ(first.WaitTimeout(0), WAIT_TIMEOUT_STATUS);
    EXPECT_EQ(second.WaitTimeout(0), WAIT_SIGNALLED);
}

// With neither event set, a 50 ms wait times out. The infinite wait then returns index 1 once the
// other thread sets second after 30 ms.
TEST(WaitForMultipleObjects, SeesAnEventSetLaterAndTimesOutOtherwise)
{
    CAutoResetEvent first(false), second(false);
    CEvent* events[] = {&first, &second};
    EXPECT_EQ(WaitForMultipleObjects(2, events, 0, 50), static_cast<int>(WAIT_TIMEOUT_STATUS));
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        second.SetEvent();
    });
    EXPECT_EQ(WaitForMultipleObjects(2, events, 0, INFINITE_TIMEOUT), 1);
    setter.join();
}

// The 1200 ms sleep crosses a whole second. Each sleep must last at least the requested time minus
// 5 ms of slack.
TEST(SleepEx, SleepsAtLeastTheRequestedTime)
{
    for (unsigned int ms : {100u, 1200u}) {
        const auto start = Clock::now();
        SleepEx(ms);
        EXPECT_GE(MillisecondsSince(start), static_cast<long long>(ms) - 5) << ms;
    }
}

// Each thread takes the section twice per iteration. Without recursion the inner lock would
// deadlock. Without exclusion, increments would be lost and the count would fall below 2 × 20000 =
// 40000.
TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CSimpleCriticalSection section;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            CAutoCriticalSection outer(section);
            CAutoCriticalSection inner(section);  // same thread again
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

// The lock's destructor runs while the exception unwinds, so a second thread can take the section
// afterwards. If the section stayed held, the join would block.
TEST(CriticalSection, IsReleasedWhenAnExceptionLeavesTheScope)
{
    CSimpleCriticalSection section;
    try {
        CAutoCriticalSection lock(section);
        throw 1;
    } catch (int) {}
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        CAutoCriticalSection lock(section);
        acquired = true;
    });
    other.join();
    EXPECT_TRUE(acquired.load());
}

// CreateThread fills handle, and JoinThread waits for the function to finish. CloseHandle on a
// pipe end returns true the first time and false once that descriptor is already closed.
TEST(Threads, CreateThreadRunsTheFunctionAndCloseHandleClosesDescriptors)
{
    static std::atomic<int> ran{0};
    unsigned long handle = 0;
    ASSERT_TRUE(CreateThread(
        &handle,
        [](void*) -> void* {
            ran = 1;
            return nullptr;
        },
        nullptr));
    JoinThread(handle);
    EXPECT_EQ(ran.load(), 1);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_TRUE(CloseHandle(fds[0]));
    EXPECT_FALSE(CloseHandle(fds[0]));
    CloseHandle(fds[1]);
}

}  // namespace
