// Every fault of the virtual simulator, one case each, against a connected
// library: the case ends clean. The host is told false when the link fails and
// true once the device is back; every exported call made during the fault
// returns within a bound (setters -1 promptly); afterwards the port and lock
// file are released by ORVOFree, no thread is left over and no descriptor
// leaked. Prints one table row per case: fault, what happened, what the host
// saw, time to recover.
#include "sim_fixture.h"
#include "test_helpers.h"

#include "api/lifecycle.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace {

using orvo::sim::Simulator;
using orvo::test::CallbackLog;
using orvo::test::Clock;
using orvo::test::CountDescriptors;
using orvo::test::CountThreads;
using orvo::test::FileExists;
using orvo::test::MillisecondsSince;
using orvo::test::SimulatedDevice;

constexpr int CONNECT_WAIT_MS = 10000;
// A setter waits up to 3000 ms for the pump and 200 ms per reply; the rest is
// slack for a loaded machine (and the sanitizers).
constexpr long long CALL_BOUND_MS = 8000;
// The supervision pass waits up to 5 s for a request, the watchdog 2 s.
constexpr int LOSS_NOTICE_MS = 15000;

enum class Expect { Disconnects, StaysConnected, Either };

struct FaultCase {
    const char* name;
    bool streaming;                          // output on when the fault comes
    std::function<void(Simulator&)> inject;  // the fault
    std::function<int()> hostCall;           // the host's call during the fault (its result is shown)
    Expect expect;
};

int SetLead()
{
    return ORVOSetOutputLead(0, OUTPUT_LEAD_DEFAULT);
}
int Store()
{
    return ORVOSaveToStandaloneMode(FUNC_SINE);
}

const FaultCase kCases[] = {
    {"unplug while idle", false, [](Simulator& s) { s.unplug(); }, SetLead, Expect::Disconnects},
    {"unplug while streaming", true, [](Simulator& s) { s.unplug(); }, SetLead, Expect::Disconnects},
    {"unplug mid-exchange", false, [](Simulator& s) { s.unplugAtNextCommand(); }, SetLead, Expect::Disconnects},
    {"hang-up, name still listed", true, [](Simulator& s) { s.hangUp(); }, SetLead, Expect::Disconnects},
    {"stops requesting while streaming", true, [](Simulator& s) { s.setRequestsPaused(true); }, SetLead,
     Expect::Disconnects},
    {"wrong watchdog signature", false, [](Simulator& s) { s.setWrongSignature(true); }, SetLead, Expect::Disconnects},
    {"garbage before replies", false, [](Simulator& s) { s.setGarbageReplies(true); }, SetLead, Expect::Disconnects},
    {"truncated replies", false, [](Simulator& s) { s.setShortReplies(true); }, SetLead, Expect::Disconnects},
    {"duplicated replies", false, [](Simulator& s) { s.setDuplicatedReplies(true); }, SetLead, Expect::StaysConnected},
    // A late reply may land after the next exchange's flush and fail it too.
    {"late replies (300 ms)", false, [](Simulator& s) { s.setLateReplies(300); }, SetLead, Expect::Either},
    {"requests while not streaming", false, [](Simulator& s) { s.setExtraRequests(57); }, SetLead, Expect::Either},
    {"requests at 10x the rate", true, [](Simulator& s) { s.setExtraRequests(571); }, SetLead, Expect::Either},
    {"stray byte before requests", true, [](Simulator& s) { s.setStrayBeforeRequests(true); }, SetLead,
     Expect::StaysConnected},
    {"requests cut short", true, [](Simulator& s) { s.setShortRequests(true); }, SetLead, Expect::StaysConnected},
    {"upload acknowledgement error", false,
     [](Simulator& s) { s.setRawAckFault(orvo::sim::RawAckFault::ClearedAckByte); }, Store, Expect::StaysConnected},
    {"fuzzed replies and requests", true, [](Simulator& s) { s.setFuzz(12, 0.05); }, SetLead, Expect::Either},
};

CallbackLog g_listener;
void OnConnection(bool connected)
{
    g_listener.Add(connected);
}

bool Disconnected()
{
    const std::vector<bool> events = g_listener.Events();
    return std::find(events.begin(), events.end(), false) != events.end();
}

// The exported calls a host makes during a fault; the longest time any took.
long long LongestCall(const FaultCase& c, int& hostCallResult)
{
    long long longest = 0;
    auto timed = [&](const std::function<void()>& call) {
        const auto start = Clock::now();
        call();
        longest = std::max(longest, MillisecondsSince(start));
    };
    timed([&] { hostCallResult = c.hostCall(); });
    timed([] { ORVOSetInputImpedanceMode(1, 2); });
    timed([] { ORVOSetAmplitude(1.0); });
    timed([] { ORVOGetAmplitude(); });
    timed([] { ORVOGetInputImpedanceMode(1); });
    timed([] { ORVOIsConnected(); });
    timed([] { ORVOIsPlaying(); });
    return longest;
}

const char* Saw(bool disconnected)
{
    return disconnected ? "false, then true" : "nothing (stayed connected)";
}

// One case per test, so that the cases run side by side.
class FaultTableTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FaultTableTest, EndsClean)
{
    std::printf("| fault | host call during it | longest call, ms | host saw | recovery, ms |\n");
    {
        const FaultCase& c = kCases[GetParam()];
        SCOPED_TRACE(c.name);
        g_listener.Clear();
        auto device = std::make_unique<SimulatedDevice>(0, !c.streaming);
        Simulator& sim = device->sim();
        const size_t idleThreads = CountThreads();
        const size_t descriptors = CountDescriptors();
        ASSERT_TRUE(ORVOInit(OnConnection));
        ASSERT_TRUE(g_listener.WaitForCount(1, CONNECT_WAIT_MS));
        if (c.streaming) {
            ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
            ASSERT_TRUE(sim.waitForSamples(3500, CONNECT_WAIT_MS));
        }

        c.inject(sim);
        int hostCallResult = 0;
        const long long longest = LongestCall(c, hostCallResult);
        EXPECT_LT(longest, CALL_BOUND_MS);
        // The next supervision pass, now rather than in up to 30 s.
        ReconnectDevice();
        if (c.expect == Expect::Disconnects) {
            EXPECT_TRUE(g_listener.WaitForCount(2, LOSS_NOTICE_MS)) << "the host was not told false";
        } else {
            g_listener.WaitForCount(2, 1000);
        }
        const bool disconnected = Disconnected();
        if (c.expect == Expect::StaysConnected) {
            EXPECT_FALSE(disconnected);
        }

        // Repair: every switch off and the device plugged in afresh when it
        // went away.
        const auto repaired = Clock::now();
        std::string error;
        ASSERT_TRUE(orvo::sim::applyFaultCommand(sim, "clear", error));
        if (!sim.plugged() || disconnected) {
            ASSERT_TRUE(sim.replug());
        }
        ASSERT_TRUE(orvo::test::WaitForThreadCount(idleThreads + 2, CONNECT_WAIT_MS));
        const bool backConnected =
            g_listener.WaitForCount(disconnected ? 3 : 1, CONNECT_WAIT_MS) || (!disconnected && ORVOIsConnected());
        const long long recoveryMs = MillisecondsSince(repaired);
        EXPECT_TRUE(backConnected) << "the host was not told true after the repair";
        if (disconnected) {
            EXPECT_EQ(g_listener.Events().back(), true);
        }
        EXPECT_TRUE(ORVOIsConnected());
        EXPECT_TRUE(FileExists(device->lockFile(0)));
        ORVOSetOutputFunction(FUNC_OFF);

        std::printf("| %s | %d | %lld | %s | %lld |\n", c.name, hostCallResult, longest, Saw(disconnected),
                    disconnected ? recoveryMs : 0);
        std::fflush(stdout);

        ORVOFree();
        EXPECT_FALSE(ORVOIsConnected());
        EXPECT_FALSE(FileExists(device->lockFile(0)));
        EXPECT_TRUE(orvo::test::WaitForThreadCount(idleThreads, CONNECT_WAIT_MS)) << CountThreads() << " threads";
        // The monitor's last listing may still have its pipe open for a moment.
        const auto settled = Clock::now();
        while (CountDescriptors() != descriptors && MillisecondsSince(settled) < 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(CountDescriptors(), descriptors);
        device.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTableTest, ::testing::Range(size_t(0), std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = kCases[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
