// Callbacks as a queue (ORVOEventQueueStart, ORVOEventQueueRead): the graph
// events of a stream arrive in order, one in ten samples, with the end of a
// recording played once; output-function changes come too; a reader that
// falls behind loses events, counted, never the stream; stopping hands the
// callbacks back.
#include "sim_fixture.h"

#include <chrono>
#include <thread>
#include <vector>

#include "orvo.h"

namespace {

using orvo::test::ConnectedTest;

constexpr int32_t kGraphAndFunction = (1 << ORVO_EVENT_GRAPH) | (1 << ORVO_EVENT_FUNCTION);

class EventQueueTest : public ConnectedTest {
protected:
    void TearDown() override
    {
        ORVOEventQueueStart(0);
        Drain();
        ConnectedTest::TearDown();
    }

    static std::vector<ORVOEvent> Drain()
    {
        std::vector<ORVOEvent> all;
        ORVOEvent events[512];
        for (int32_t n; (n = ORVOEventQueueRead(events, 512, 0)) > 0;)
            all.insert(all.end(), events, events + n);
        return all;
    }
};

TEST_F(EventQueueTest, GraphEventsOfARecordingPlayedOnceArriveInOrderWithItsEnd)
{
    ASSERT_EQ(ORVOEventQueueStart(kGraphAndFunction), ORVO_OK);
    Drain();
    std::vector<double> main(4000, 1.0), dc(4000, 0.0);
    RAW_ECG_DATA raw{40000.0, 4000, main.data(), dc.data()};
    ASSERT_EQ(ORVOLoadRawData(&raw), 4000);
    ORVOEnableLoop(false);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_FILE), ORVO_OK);
    std::vector<ORVOEvent> events;
    for (int i = 0; i < 500 && (events.empty() || events.back().time >= 0.0); ++i) {
        const std::vector<ORVOEvent> more = Drain();
        events.insert(events.end(), more.begin(), more.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ORVOEnableLoop(true);
    // 4000 samples, one in ten (the batch that ends them may hold more), then the end.
    ASSERT_GE(events.size(), 401u);
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, ORVO_EVENT_GRAPH);
        EXPECT_NEAR(events[i].time, static_cast<double>(i) * 10 / 40000.0, 1e-9);
        if (i < 400) {
            EXPECT_NEAR(events[i].value, 1.0, 1e-9);
        }
    }
    EXPECT_EQ(events.back().kind, ORVO_EVENT_GRAPH);
    EXPECT_EQ(events.back().time, -1.0);
    EXPECT_EQ(ORVOEventQueueDropped(), 0);
}

TEST_F(EventQueueTest, AReaderThatFallsBehindLosesEventsCountedNotTheStream)
{
    ASSERT_EQ(ORVOEventQueueStart(kGraphAndFunction), ORVO_OK);
    const int64_t before = ORVOEventQueueDropped();
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), ORVO_OK);
    WaitForSamples(static_cast<size_t>(40000 * 6));  // 6 s of graph events: 24000, the ring holds 16384
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), ORVO_OK);
    const std::vector<ORVOEvent> events = Drain();
    EXPECT_EQ(events.size(), 16384u);
    EXPECT_GT(ORVOEventQueueDropped() - before, 0);
    // A full ring costs no batch: at most one late batch that a loaded machine
    // makes by itself (a poll thread waiting for the reader would miss most).
    EXPECT_LE(sim().counters().underruns, 1u);
}

TEST_F(EventQueueTest, ScanStartAndEndArriveAsFunctionAndFrequencyEventsAndStoppingHandsBack)
{
    const int32_t kinds = (1 << ORVO_EVENT_FUNCTION) | (1 << ORVO_EVENT_FREQUENCY);
    EXPECT_EQ(ORVOEventQueueStart(1 << 9), ORVO_ERR_RANGE);
    ASSERT_EQ(ORVOEventQueueStart(kinds), ORVO_OK);
    Drain();
    ASSERT_EQ(SetFreqScanECG(true), ORVO_OK);
    std::vector<ORVOEvent> events;
    for (int i = 0; i < 100 && events.size() < 3; ++i) {
        ORVOEvent event;
        if (ORVOEventQueueRead(&event, 1, 20) == 1)
            events.push_back(event);
    }
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ORVO_EVENT_FUNCTION);
    EXPECT_EQ(events[0].code, FUNC_ECG_QRS_T);
    EXPECT_EQ(events[1].kind, ORVO_EVENT_FREQUENCY);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), ORVO_OK);
    ASSERT_EQ(ORVOEventQueueStart(0), ORVO_OK);
    Drain();
    ASSERT_EQ(SetFreqScanECG(true), ORVO_OK);
    ORVOEvent event;
    EXPECT_EQ(ORVOEventQueueRead(&event, 1, 100), 0);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), ORVO_OK);
}

}  // namespace
