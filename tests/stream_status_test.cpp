// ORVOGetStreamStatus: the requests the poll thread answered since the output
// started, and those that came so late that the device may have run dry.
#include "sim_fixture.h"

#include <chrono>
#include <thread>

#include "orvo.h"

namespace {

using orvo::test::ConnectedTest;

class StreamStatusTest : public ConnectedTest {};

TEST_F(StreamStatusTest, ADeviceThatPausesItsRequestsShowsALateRequestAndTheGap)
{
    ORVOStreamStatus status;
    EXPECT_EQ(ORVOGetStreamStatus(nullptr), ORVO_ERR_RANGE);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), ORVO_OK);
    WaitForSamples(40000);
    ASSERT_EQ(ORVOGetStreamStatus(&status), ORVO_OK);
    EXPECT_GE(status.requests, 50);
    EXPECT_EQ(status.lateRequests, 0);  // the fast simulator asks at once

    sim().setRequestsPaused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sim().setRequestsPaused(false);
    sim().clearSamples();
    WaitForSamples(7000);
    ASSERT_EQ(ORVOGetStreamStatus(&status), ORVO_OK);
    // One late request at least (a loaded machine may add one): the pause is
    // the gap, less what the request before it waited to be answered.
    EXPECT_GE(status.lateRequests, 1);
    EXPECT_GE(status.longestGapMs, 100.0);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), ORVO_OK);

    // A new start counts afresh.
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), ORVO_OK);
    sim().clearSamples();
    WaitForSamples(7000);
    ASSERT_EQ(ORVOGetStreamStatus(&status), ORVO_OK);
    EXPECT_EQ(status.lateRequests, 0);
    EXPECT_LT(status.longestGapMs, 190.0);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), ORVO_OK);
}

}  // namespace
