// One stray, late, short, long or duplicated reply, or stray bytes before a
// data request, cost at most the exchange they hit: the next exchange and the
// stream stay in step. Also the request framer on its own.
#include "sim_fixture.h"
#include "test_helpers.h"

#include "api/request_framer.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using orvo::sim::Simulator;
using orvo::test::ConnectedTest;
using orvo::test::RealTimeConnectedTest;

// --- Request framer ----------------------------------------------------------

// Feeds chunks in turn; a chunk ending a read window is marked by windowEnds.
struct FramerCase {
    const char* name;
    std::vector<std::vector<unsigned char>> chunks;
    std::vector<bool> windowEnds;
    int requests;
};

std::vector<unsigned char> Request()
{
    std::vector<unsigned char> bytes(REQUEST_SIZE, 0x00);
    bytes[0] = 0x01;
    bytes[1] = 0x55;
    return bytes;
}

std::vector<unsigned char> Join(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<unsigned char> Part(const std::vector<unsigned char>& bytes, size_t from, size_t to)
{
    return std::vector<unsigned char>(bytes.begin() + long(from), bytes.begin() + long(to));
}

int Feed(const FramerCase& c)
{
    RequestFramer framer;
    int requests = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        size_t used = 0;
        const std::vector<unsigned char>& chunk = c.chunks[i];
        while (used < chunk.size()) {
            const size_t take = std::min(chunk.size() - used, size_t(framer.Wanted()));
            std::memcpy(framer.Space(), chunk.data() + used, take);
            framer.Added(int(take));
            used += take;
            if (framer.TakeRequest())
                ++requests;
        }
        if (c.windowEnds[i] && framer.TakePartialRequest())
            ++requests;
    }
    return requests;
}

TEST(RequestFramer, FindsRequestsBehindStrayBytesAndCountsShortOnesAsBefore)
{
    const std::vector<unsigned char> request = Request();
    const std::vector<unsigned char> stray = {0x5A};
    const std::vector<unsigned char> lateReply(64, 0xCC);
    const FramerCase cases[] = {
        {"one request", {request}, {false}, 1},
        {"a stray byte first", {Join(stray, request)}, {false}, 1},
        {"a late reply first", {Join(lateReply, request)}, {false}, 1},
        {"a stray 0x01 first", {Join({0x01}, request)}, {false}, 1},
        {"split in two reads", {Part(request, 0, 30), Part(request, 30, 64)}, {false, false}, 1},
        {"split after its 0x01", {Part(request, 0, 1), Part(request, 1, 64)}, {true, false}, 1},
        {"short, window ended", {Part(request, 0, 10)}, {true}, 1},
        {"short, then its rest", {Part(request, 0, 10), Part(request, 10, 64), request}, {true, false, false}, 2},
        {"two back to back", {Join(request, request)}, {false}, 2},
        {"garbage only", {lateReply}, {true}, 0},
        {"a lone 0x01, window ended", {{0x01}}, {true}, 0},
    };
    for (const FramerCase& c : cases)
        EXPECT_EQ(Feed(c), c.requests) << c.name;
}

// --- Replies that arrive wrong ------------------------------------------------

struct ReplyFault {
    const char* name;
    std::function<void(Simulator&, bool)> set;
};

const ReplyFault kReplyFaults[] = {
    {"garbage before the reply", [](Simulator& s, bool on) { s.setGarbageReplies(on); }},
    {"reply sent twice", [](Simulator& s, bool on) { s.setDuplicatedReplies(on); }},
    {"reply late (300 ms)", [](Simulator& s, bool on) { s.setLateReplies(on ? 300 : 0); }},
    {"reply cut short", [](Simulator& s, bool on) { s.setShortReplies(on); }},
};

// One exchange under the fault may fail (or succeed); afterwards, every
// exchange reads its own reply again.
TEST_F(ConnectedTest, OneBadReplyCostsAtMostTheExchangeItHits)
{
    int mode = 1;
    for (const ReplyFault& fault : kReplyFaults) {
        SCOPED_TRACE(fault.name);
        fault.set(sim(), true);
        ORVOSetInputImpedanceMode(1, mode);
        fault.set(sim(), false);
        // A late reply arrives after its exchange gave up.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (int round = 0; round < 3; ++round) {
            mode = mode % 3 + 1;
            EXPECT_EQ(ORVOSetInputImpedanceMode(1, mode), 0);
            EXPECT_EQ(ORVOGetInputImpedanceMode(1), mode);
            EXPECT_EQ(sim().outputStage()[32 + 8 * 1 + (mode == 1 ? 0 : mode == 2 ? 1 : 4)], 0xFF);
        }
    }
}

TEST_F(ConnectedTest, ARequestInPlaceOfAReplyIsNeverWrittenBack)
{
    // Requests at ten times the streaming rate, also while idle: some arrive
    // where a reply is expected.
    sim().setExtraRequests(571);
    for (int round = 0; round < 10; ++round) {
        ORVOSetOutputLead(round % 4, OUTPUT_LEAD_DEFAULT);
        const orvo::sim::Report stage = sim().outputStage();
        EXPECT_NE(stage[2], 0x55) << "a data request was written back as the output-stage block";
        EXPECT_NE(stage[2], 0x01) << "the device was put into streaming mode";
    }
    sim().setExtraRequests(0);
    EXPECT_EQ(ORVOSetInputImpedanceMode(2, 2), 0);
    EXPECT_EQ(ORVOGetInputImpedanceMode(2), 2);
}

TEST_F(RealTimeConnectedTest, AStrayByteBeforeEveryRequestDoesNotStallTheStream)
{
    sim().setStrayBeforeRequests(true);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    const size_t before = sim().sampleCount();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const size_t played = sim().sampleCount() - before;
    std::printf("samples played in 2 s with a stray byte before every request: %zu of 80000\n", played);
    // A stall of about 0.9 s per request left a few thousand.
    EXPECT_GT(played, 60000u);
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    EXPECT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, 3000));
}

// A request that stops short is answered when the read window that received
// its first bytes ends (one batch time), not later: the pump's wait for a
// request to begin is longer than that window.
TEST_F(RealTimeConnectedTest, ShortRequestsAreAnsweredWhenTheReadWindowEnds)
{
    sim().setShortRequests(true);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    const size_t before = sim().sampleCount();
    const orvo::sim::LatencyHistogram latencyBefore = sim().latency();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const size_t played = sim().sampleCount() - before;
    const orvo::sim::LatencyHistogram latency = sim().latency().since(latencyBefore);
    std::printf("short requests: %zu of 80000 samples in 2 s, request to batch p50 %.2f ms\n", played,
                latency.percentileMs(0.5));
    // Answered after one window (17 ms), each batch of 17.5 ms still comes in
    // time; answered only when the wait for the next request ended (two
    // windows), at most half of them would.
    EXPECT_GT(played, 50000u);
    sim().setShortRequests(false);
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    EXPECT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, 3000));
}

TEST_F(ConnectedTest, TheStopReachesTheDeviceUnderARequestFlood)
{
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    ASSERT_TRUE(sim().waitForSamples(7000, 10000));
    sim().setExtraRequests(571);
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    EXPECT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, 5000)) << "the device kept streaming";
    sim().setExtraRequests(0);
    EXPECT_FALSE(ORVOIsPlaying());
}

}  // namespace
