// The virtual simulator's streaming engine on its own, with made-up times: the
// buffer drains at exactly the sample rate from the host's opening batch on,
// a request goes out whenever a batch of room is free, a batch that comes
// after the buffer ran dry is an underrun, and every answered request's
// latency lands in the histogram.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "protocol.h"
#include "streaming_engine.h"

namespace {

namespace p = orvo::sim::protocol;
using orvo::sim::Counters;
using orvo::sim::EventKind;
using orvo::sim::Frame;
using orvo::sim::FrameKind;
using orvo::sim::PlayedSample;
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
        engine.onRequestSent(at, recorder);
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

TEST_F(StreamingEngineTest, AnUnderrunAfterTheDevicesOwnLateRequestIsCountedAsSuch)
{
    DeliverBatch(0.0);
    Request(0.0);  // the opening request: on time
    DeliverBatch(0.001);
    Request(kBatch + 0.0009);  // within the slack
    DeliverBatch(kBatch + 0.002);
    EXPECT_EQ(recorder.counters().lateRequests, 0u);
    // Due at 2 batch times, sent 6 ms late; the host answers in 12 ms, after
    // the buffer ran dry at 3 batch times.
    Request(2 * kBatch + 0.006);
    DeliverBatch(2 * kBatch + 0.018);
    EXPECT_EQ(recorder.counters().lateRequests, 1u);
    EXPECT_EQ(recorder.counters().underruns, 1u);
    EXPECT_EQ(recorder.counters().underrunsAfterLateRequest, 1u);
    // Sent on time and answered too late: the host's underrun.
    const double due = 2 * kBatch + 0.018;  // restarted from empty with one batch in
    Request(due);
    DeliverBatch(due + kBatch + 0.003);
    EXPECT_EQ(recorder.counters().underruns, 2u);
    EXPECT_EQ(recorder.counters().underrunsAfterLateRequest, 1u);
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

    // A span counts only what came after its start; its maximum is the upper
    // edge of its own highest bin, not the whole history's.
    const orvo::sim::LatencyHistogram start = latency;
    Request(2 * kBatch);
    DeliverBatch(2 * kBatch + 0.00042);
    const orvo::sim::LatencyHistogram span = recorder.latency().since(start);
    EXPECT_EQ(span.total(), 1u);
    EXPECT_NEAR(span.maxMs, 0.45, 1e-9);
    EXPECT_NEAR(span.percentileMs(1.0), 0.45, 1e-9);
}

// ---- packet sequences and what the device makes of them ----------------------

// One streaming packet: its sequence number, whether its header is valid, and
// whether its samples are the zero output (DC 0x8000, main 0).
struct PacketShape {
    uint16_t sequence;
    bool validHeader = true;
    bool zeroSamples = false;
};

Frame MakePacket(const PacketShape& shape)
{
    Frame frame{FrameKind::StreamPacket, std::vector<uint8_t>(64, 0)};
    frame.bytes[0] = 0x01;
    frame.bytes[1] = 0x01;
    frame.bytes[p::kPacketCountIndex] = shape.validHeader ? p::kSamplesPerPacket : p::kSamplesPerPacket - 1;
    frame.bytes[p::kSequenceIndex] = uint8_t(shape.sequence >> 8);
    frame.bytes[p::kSequenceIndex + 1] = uint8_t(shape.sequence & 0xFF);
    for (size_t k = 0; k < p::kSamplesPerPacket; ++k) {
        uint8_t* sample = frame.bytes.data() + p::kSamplesIndex + k * p::kSampleBytes;
        sample[0] = 0x80;                                    // DC 0x8000
        sample[3] = shape.zeroSamples ? 0 : uint8_t(k + 1);  // main
    }
    return frame;
}

// count packets numbered from first, with the listed ones replaced.
std::vector<PacketShape> Run(uint16_t first, size_t count, std::vector<std::pair<size_t, PacketShape>> changes = {})
{
    std::vector<PacketShape> packets;
    for (size_t i = 0; i < count; ++i)
        packets.push_back({uint16_t(first + i)});
    for (const auto& [index, shape] : changes)
        packets[index] = shape;
    return packets;
}

// A batch whose numbers jump by two after the packet at index.
std::vector<PacketShape> Skipped(size_t index)
{
    std::vector<PacketShape> packets = Run(0, p::kPacketsPerBatch);
    for (size_t i = index; i < packets.size(); ++i)
        packets[i].sequence = uint16_t(i + 1);
    return packets;
}

std::vector<PacketShape> StopBurst()
{
    return std::vector<PacketShape>(p::kPacketsPerBatch, PacketShape{p::kStopSequence, true, true});
}

struct SequenceCase {
    std::string name;
    bool streaming;  // output mode 0x01 while the packets come
    std::vector<PacketShape> packets;
    bool cutShort;     // other traffic ends the batch after the packets
    EventKind logged;  // the one log entry
    size_t loggedPackets;
    Counters expected;  // the counters below; others stay 0
};

Counters Expect(uint64_t batches, uint64_t samples, uint64_t gaps = 0, uint64_t malformed = 0, uint64_t stopBursts = 0,
                uint64_t idle = 0, uint64_t incomplete = 0)
{
    Counters c;
    c.batches = batches;
    c.samples = samples;
    c.sequenceGaps = gaps;
    c.malformedPackets = malformed;
    c.stopBursts = stopBursts;
    c.idleBatches = idle;
    c.incompleteBatches = incomplete;
    return c;
}

std::vector<SequenceCase> SequenceCases()
{
    const size_t n = p::kPacketsPerBatch;
    const uint64_t all = p::kSamplesPerBatch;
    const uint64_t perPacket = p::kSamplesPerPacket;
    return {
        {"a batch in sequence is played", true, Run(0, n), false, EventKind::Batch, n, Expect(1, all)},
        {"a skipped number is one gap, and the count goes on from the packet", true, Skipped(25), false,
         EventKind::Batch, n, Expect(1, all, 1)},
        {"a repeated number is a gap, and so is the packet after it", true, Run(0, n, {{25, {26}}}), false,
         EventKind::Batch, n, Expect(1, all, 2)},
        {"a packet numbered out of turn is one gap", true, Run(7, n), false, EventKind::Batch, n, Expect(1, all, 1)},
        {"a packet with a bad header is malformed and not played", true, Run(0, n, {{10, {10, false}}}), false,
         EventKind::Batch, n, Expect(1, all - perPacket, 0, 1)},
        {"a stop burst zeroes the output and plays nothing", true, StopBurst(), false, EventKind::StopBurst, n,
         Expect(0, 0, 0, 0, 1)},
        {"the stop number with samples that are not zero is played", true, Run(0, n, {{0, {p::kStopSequence}}}), false,
         EventKind::Batch, n, Expect(1, all, 2)},
        {"a batch while the output is off is idle", false, Run(0, n), false, EventKind::Batch, n,
         Expect(1, all, 0, 0, 0, 1)},
        {"a batch cut short is logged with its packets", true, Run(0, 20), true, EventKind::Batch, 20,
         Expect(0, 20 * perPacket, 0, 0, 0, 0, 1)},
    };
}

TEST(StreamingEngineSequences, EveryPacketSequenceIsPlayedCountedAndLoggedAsExpected)
{
    for (const SequenceCase& c : SequenceCases()) {
        SCOPED_TRACE(c.name);
        StreamingEngine engine(true);
        Recorder recorder(100, 100000);
        VolatileState state;
        if (c.streaming)
            state.outputStage[p::kOutputModeIndex] = p::kModeStreaming;
        engine.followOutputStage(state);
        for (const PacketShape& shape : c.packets)
            engine.onPacket(MakePacket(shape), 0.0, state, recorder);
        if (c.cutShort)
            engine.closeIncompleteBatch(recorder);

        const Counters& got = recorder.counters();
        EXPECT_EQ(got.packets, c.packets.size());
        EXPECT_EQ(got.batches, c.expected.batches);
        EXPECT_EQ(got.samples, c.expected.samples);
        EXPECT_EQ(got.sequenceGaps, c.expected.sequenceGaps);
        EXPECT_EQ(got.malformedPackets, c.expected.malformedPackets);
        EXPECT_EQ(got.stopBursts, c.expected.stopBursts);
        EXPECT_EQ(got.idleBatches, c.expected.idleBatches);
        EXPECT_EQ(got.incompleteBatches, c.expected.incompleteBatches);
        const auto log = recorder.log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, c.logged);
        EXPECT_EQ(log[0].count, c.loggedPackets);
        EXPECT_EQ(log[0].sequence, c.packets.front().sequence);
        // The outputs carry the last sample played, or zero after a stop.
        const PlayedSample last{0x8000, int16_t(p::kSamplesPerPacket)};
        EXPECT_EQ(state.output, c.logged == EventKind::StopBurst ? orvo::sim::zeroOutput() : last);
        EXPECT_FALSE(engine.batchOpen());
    }
}

}  // namespace
