// The macOS timers (dispatch sources) against the dispatch stand-in: signal
// number 30 ticks g_hSigTimer1Event, 31 g_hSigTimer2Event, others nothing;
// DeleteTimer stops the ticks and frees the source.
#include <gtest/gtest.h>

#include <dispatch/dispatch.h>

#include "platform/platform.h"

// Both events are defined in this test, so the timers' handlers tick these two.
CAutoResetEvent g_hSigTimer1Event(false);
CAutoResetEvent g_hSigTimer2Event(false);

namespace {

// A 20 ms tick makes ten periods (200 ms) the quiet window used to show a timer has stopped, while
// a real tick still has 5 s to arrive under load.
constexpr unsigned int TICK_MS = 20;
constexpr unsigned int GENEROUS_WAIT_MS = 5000;

// Clears ticks left set by an earlier case so they are not taken for new ones.
void ResetTimerEvents()
{
    g_hSigTimer1Event.ResetEvent();
    g_hSigTimer2Event.ResetEvent();
}

TEST(DispatchTimers, EachSignalNumberTicksItsOwnEvent)
{
    struct Case {
        unsigned int signalNumber;
        CAutoResetEvent* ticked;
        CAutoResetEvent* quiet;
    };
    for (const Case& c :
         {Case{30, &g_hSigTimer1Event, &g_hSigTimer2Event}, Case{31, &g_hSigTimer2Event, &g_hSigTimer1Event}}) {
        SCOPED_TRACE(c.signalNumber);
        ResetTimerEvents();
        unsigned int signalNumber = c.signalNumber;
        TimerHandle timer = CreateNewTimer(TICK_MS, signalNumber);
        ASSERT_NE(timer, nullptr);
        // Three waits in a row each need a fresh tick, showing the timer repeats rather than
        // firing once.
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_EQ(c.ticked->WaitTimeout(GENEROUS_WAIT_MS), WAIT_SIGNALLED);
        // A zero wait only checks that the other event is not already set.
        EXPECT_EQ(c.quiet->WaitTimeout(0), WAIT_TIMEOUT_STATUS);
        EXPECT_EQ(DeleteTimer(signalNumber, timer), 0);
    }
}

TEST(DispatchTimers, OtherSignalNumbersGetNoHandler)
{
    ResetTimerEvents();
    unsigned int signalNumber = 29;
    TimerHandle timer = CreateNewTimer(TICK_MS, signalNumber);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(g_hSigTimer1Event.WaitTimeout(10 * TICK_MS), WAIT_TIMEOUT_STATUS);
    EXPECT_EQ(g_hSigTimer2Event.WaitTimeout(0), WAIT_TIMEOUT_STATUS);
    DeleteTimer(signalNumber, timer);
}

TEST(DispatchTimers, DeleteStopsTheTicksAndFreesTheSource)
{
    // Compared with the count before, so sources already open elsewhere do not matter.
    const int before = stand_in_live_sources();
    unsigned int signalNumber = 30;
    TimerHandle timer = CreateNewTimer(TICK_MS, signalNumber);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(stand_in_live_sources(), before + 1);
    ASSERT_EQ(g_hSigTimer1Event.WaitTimeout(GENEROUS_WAIT_MS), WAIT_SIGNALLED);

    EXPECT_EQ(DeleteTimer(signalNumber, timer), 0);
    // DeleteTimer clears the caller's handle; the second delete below is made with that null
    // handle.
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(stand_in_live_sources(), before) << "the cancelled source was never released";
    ResetTimerEvents();
    // After the reset, ten tick periods of silence show the cancelled source no longer fires.
    EXPECT_EQ(g_hSigTimer1Event.WaitTimeout(10 * TICK_MS), WAIT_TIMEOUT_STATUS);
    EXPECT_EQ(DeleteTimer(signalNumber, timer), 0) << "a null handle is left alone";
}

}  // namespace
