// The virtual simulator's streaming engine on its own, with made-up times: the
// buffer drains at exactly the sample rate from the host's opening batch on,
// a request goes out whenever a batch of room is free, a batch that comes
// after the buffer ran dry is an underrun, and every answered request's
// latency lands in the histogram.
#include <gtest/gtest.h>

#include "bytes.h"
#include "protocol.h"
#include "streaming_engine.h"

namespace {

namespace p = orvo::sim::protocol;
using orvo::sim::Frame;
using orvo::sim::FrameKind;
using orvo::sim::Recorder;
using orvo::sim::StreamingEngine;
using orvo::sim::VolatileState;

constexpr double kBatch = 0.0175;  // s, 700 samples at 40000/s

class StreamingEngineTest : public ::testing::Test {
protected:
    StreamingEngineTest() : engine(false), recorder(100, 100000)
    {
        state.outputStage[p::kOutputModeIndex] = p::kModeStreaming;
        state.outputStage[p::kSampleRateIndex] = 40000 >> 8;
        state.outputStage[p::kSampleRateIndex + 1] = 40000 & 0xFF;
        engine.followOutputStage(state);
    }

    // Delivers one whole batch, its last packet arriving at time `at`.
    void DeliverBatch(double at)
    {
        for (size_t packet = 0; packet < p::kPacketsPerBatch; ++packet) {
            Frame frame{FrameKind::StreamPacket, std::vector<uint8_t>(64, 0)};
            frame.bytes[0] = 0x01;
            frame.bytes[1] = 0x01;
            frame.bytes[p::kPacketCountIndex] = p::kSamplesPerPacket;
            frame.bytes[p::kSequenceIndex] = uint8_t(sequence >> 8);
            frame.bytes[p::kSequenceIndex + 1] = uint8_t(sequence & 0xFF);
            frame.bytes[9] = 1;  // not the stop burst's all-zero samples
            ++sequence;
            engine.onPacket(frame, at, state, recorder);
        }
    }

    // Sends the request that is due at `at` (it must be due).
    void Request(double at)
    {
        ASSERT_TRUE(engine.requestDue(at, 0.0)) << "no request due at " << at;
        engine.onRequestSent(at);
    }

    StreamingEngine engine;
    Recorder recorder;
    VolatileState state;
    uint16_t sequence = 0;
};

TEST_F(StreamingEngineTest, RequestsFollowTheDrainOfTheBufferNotTheMomentsOfTheBatches)
{
    EXPECT_FALSE(engine.requestDue(0.0, 0.0)) << "a request before the opening batch";
    DeliverBatch(0.0);
    // Two batches of room, one filled: the first request goes out at once.
    Request(0.0);
    DeliverBatch(0.004);
    // The next one when a batch has drained, whenever the last batch came.
    EXPECT_FALSE(engine.requestDue(kBatch - 0.0001, 0.0));
    Request(kBatch);
    DeliverBatch(kBatch + 0.010);
    EXPECT_FALSE(engine.requestDue(2 * kBatch - 0.0001, 0.0));
    Request(2 * kBatch);
    EXPECT_EQ(recorder.counters().underruns, 0u);
    EXPECT_EQ(recorder.counters().lateBatches, 0u);
}

TEST_F(StreamingEngineTest, ABatchAfterTheBufferRanDryIsAnUnderrunAndPlaybackRestartsFromEmpty)
{
    DeliverBatch(0.0);
    Request(0.0);
    DeliverBatch(0.001);  // buffer full: runs dry at 2 batch times
    Request(kBatch);
    const double late = 2 * kBatch + 0.005;
    DeliverBatch(late);
    EXPECT_EQ(recorder.counters().underruns, 1u);
    ASSERT_EQ(recorder.underrunTimes().size(), 1u);
    EXPECT_DOUBLE_EQ(recorder.underrunTimes()[0], 2 * kBatch);
    EXPECT_EQ(recorder.counters().lateBatches, 1u);  // 22.5 ms after its request
    // Restarted from empty with one batch in: room for the next at once.
    Request(late);
}

TEST_F(StreamingEngineTest, LatencyRunsFromTheRequestToTheBatchsLastByte)
{
    DeliverBatch(0.0);
    Request(0.0);
    DeliverBatch(0.00032);
    Request(kBatch);
    DeliverBatch(kBatch + 0.00123);
    const orvo::sim::LatencyHistogram& latency = recorder.latency();
    EXPECT_EQ(latency.total(), 2u);
    EXPECT_NEAR(latency.maxMs, 1.23, 1e-9);
    EXPECT_NEAR(latency.percentileMs(0.5), 0.35, 1e-9);  // upper edge of the 0.30..0.35 ms bin
    EXPECT_NEAR(latency.percentileMs(1.0), 1.25, 1e-9);
}

}  // namespace
