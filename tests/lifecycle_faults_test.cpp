// Faults of the connection manager's lifecycle, each shown against the virtual
// simulator: ORVOInit racing ORVOFree, two ORVOFree at once, ORVOFree,
// ORVOConnect and ORVOSetOutputFunction(0) from inside callbacks, a stream
// that outlives its connection, a hung-up port, a device that stops asking,
// and a ROM store on a port that died.
#include "sim_fixture.h"
#include "test_helpers.h"

#include "api/lifecycle.h"
#include "platform/globals.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using orvo::sim::EventKind;
using orvo::test::CallbackLog;
using orvo::test::Clock;
using orvo::test::CountThreads;
using orvo::test::FileExists;
using orvo::test::MillisecondsSince;
using orvo::test::SimulatedDevice;

constexpr int CONNECT_WAIT_MS = 5000;
// Longest time any of these calls may take before the test counts it as stuck:
// far above what they need, far below the waits the faults used to cause.
constexpr int STUCK_MS = 20000;

// Runs call on its own thread; true when it returned within STUCK_MS (a call
// that never returns leaves the test failing instead of hanging it).
template <typename F>
bool ReturnsInTime(F call)
{
    auto done = std::async(std::launch::async, call).share();
    if (done.wait_for(std::chrono::milliseconds(STUCK_MS)) == std::future_status::ready)
        return true;
    // Leak the thread rather than block in the future's destructor.
    new std::shared_future<void>(done);
    return false;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto start = Clock::now();
    while (!condition()) {
        if (MillisecondsSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

CallbackLog g_listener;
void OnConnection(bool connected)
{
    g_listener.Add(connected);
}

class LifecycleFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_listener.Clear();
        device_ = std::make_unique<SimulatedDevice>(0, true);
        // Counted once per test, not per case: a thread joined at the end of
        // one case may still be listed for a moment (long enough under
        // emulation).
        idleThreads_ = CountThreads();
    }
    void TearDown() override
    {
        ORVORegisterSignalOutputCallback(nullptr);
        ORVORegisterOutputFunctionCallback(nullptr);
        EXPECT_TRUE(ReturnsInTime([] { ORVOFree(); }));
        device_.reset();
    }
    orvo::sim::Simulator& sim() { return device_->sim(); }
    std::string LockFile() const { return device_->lockFile(0); }
    void ConnectWithListener()
    {
        ASSERT_TRUE(ORVOInit(OnConnection));
        ASSERT_TRUE(g_listener.WaitForCount(1, CONNECT_WAIT_MS));
    }
    std::unique_ptr<SimulatedDevice> device_;
    size_t idleThreads_ = 0;
};

// --- ORVOInit and ORVOFree racing -------------------------------------------

TEST_F(LifecycleFaultTest, InitAFewMillisecondsAfterFreeNeverLeavesFreeWaiting)
{
    // ORVOFree's stop of the output takes about 100 ms; the stop request
    // follows it.
    for (int delayMs : {0, 10, 100, 105, 110, 120, 140}) {
        SCOPED_TRACE(delayMs);
        ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
        std::atomic<bool> freed{false};
        std::thread freeing([&] {
            ORVOFree();
            freed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const bool started = ORVOInit(nullptr);
        EXPECT_TRUE(WaitFor([&] { return freed.load(); }, STUCK_MS)) << "ORVOFree never returned";
        freeing.join();
        EXPECT_TRUE(started);
        ASSERT_TRUE(ReturnsInTime([] { ORVOFree(); }));
        EXPECT_FALSE(ORVOIsConnected());
        EXPECT_EQ(g_hConnectDeviceThread, 0ul);
        EXPECT_FALSE(FileExists(LockFile()));
    }
}

TEST_F(LifecycleFaultTest, TwoFreesOnTwoThreadsBothReturnAndReleaseThePort)
{
    ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
    ASSERT_TRUE(ReturnsInTime([] {
        std::thread other([] { ORVOFree(); });
        ORVOFree();
        other.join();
    }));
    EXPECT_FALSE(ORVOIsConnected());
    EXPECT_EQ(g_hConnectDeviceThread, 0ul);
    EXPECT_FALSE(FileExists(LockFile()));
}

// --- Calls from inside callbacks --------------------------------------------

enum class Reentry { Free, Connect, OutputOff };

struct ReentryCase {
    const char* name;
    Reentry call;
};

const ReentryCase kReentryCases[] = {
    {"ORVOFree", Reentry::Free},
    {"ORVOConnect", Reentry::Connect},
    {"ORVOSetOutputFunction(0)", Reentry::OutputOff},
};

std::atomic<int> g_reentry{-1};       // what the callback does once (Reentry), -1: nothing
std::atomic<int> g_reentryResult{0};  // ORVOConnect's or ORVOSetOutputFunction's result
std::atomic<bool> g_reentryDone{false};

void Reenter()
{
    const int call = g_reentry.exchange(-1);
    if (call < 0)
        return;
    switch (static_cast<Reentry>(call)) {
    case Reentry::Free:
        ORVOFree();
        break;
    case Reentry::Connect:
        g_reentryResult = ORVOConnect(0, 1000) ? 1 : 0;
        break;
    case Reentry::OutputOff:
        g_reentryResult = ORVOSetOutputFunction(FUNC_OFF);
        break;
    }
    g_reentryDone = true;
}

void ArmReentry(Reentry call)
{
    g_reentryDone = false;
    g_reentryResult = -99;
    g_reentry = static_cast<int>(call);
}

void ReenterFromConnection(bool connected)
{
    if (connected)
        Reenter();
}
void ReenterFromGraph(double, double)
{
    Reenter();
}
void ReenterFromOutputFunction(int)
{
    Reenter();
}

// After the callback's call: the call came back, and the library is in one
// piece. A connection made right away (while a stop asked for from the
// callback may still be under way) is the only one: it keeps its port, streams,
// and runs beside a single connection thread and a single poll thread.
void ExpectLibraryUsable(const ReentryCase& c, const std::string& lockFile, size_t idleThreads)
{
    ASSERT_TRUE(WaitFor([] { return g_reentryDone.load(); }, STUCK_MS)) << c.name << " never returned";
    if (c.call == Reentry::Connect) {
        EXPECT_EQ(g_reentryResult.load(), 0) << "ORVOConnect from a callback is refused";
    } else if (c.call == Reentry::OutputOff) {
        EXPECT_EQ(g_reentryResult.load(), 0);
    }
    if (c.call != Reentry::Free) {
        ASSERT_TRUE(ReturnsInTime([] { ORVOFree(); }));
    }
    ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
    EXPECT_TRUE(orvo::test::WaitForThreadCount(idleThreads + 2, CONNECT_WAIT_MS)) << CountThreads();
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    EXPECT_TRUE(WaitFor([] { return ORVOIsPlaying(); }, CONNECT_WAIT_MS));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(ORVOIsConnected()) << "the connection lost its port";
    EXPECT_TRUE(FileExists(lockFile)) << "the connection lost its lock file";
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    ASSERT_TRUE(ReturnsInTime([] { ORVOFree(); }));
    EXPECT_FALSE(FileExists(lockFile));
}

TEST_F(LifecycleFaultTest, ConnectionCallbackMayCallFreeConnectOrStopOutput)
{
    for (const ReentryCase& c : kReentryCases) {
        SCOPED_TRACE(c.name);
        ArmReentry(c.call);
        ASSERT_TRUE(ORVOInit(ReenterFromConnection));
        ExpectLibraryUsable(c, LockFile(), idleThreads_);
    }
}

TEST_F(LifecycleFaultTest, GraphCallbackOnThePollThreadMayCallFreeConnectOrStopOutput)
{
    for (const ReentryCase& c : kReentryCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
        ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
        ASSERT_TRUE(sim().waitForSamples(2100, 10000));
        ORVORegisterSignalOutputCallback(ReenterFromGraph);
        ArmReentry(c.call);
        ASSERT_TRUE(WaitFor([] { return g_reentryDone.load(); }, STUCK_MS));
        ORVORegisterSignalOutputCallback(nullptr);
        ExpectLibraryUsable(c, LockFile(), idleThreads_);
    }
}

// The output-function callback runs on the host thread inside the setter,
// with the library lock held.
TEST_F(LifecycleFaultTest, OutputFunctionCallbackInsideASetterMayCallFreeOrConnect)
{
    for (const ReentryCase& c : kReentryCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
        ORVORegisterOutputFunctionCallback(ReenterFromOutputFunction);
        ArmReentry(c.call);
        // A sine frequency scan announces function 1 through the callback.
        ORVOSetFrequencyScan(true, 10, 1.0, 2.0);
        ORVORegisterOutputFunctionCallback(nullptr);
        ExpectLibraryUsable(c, LockFile(), idleThreads_);
    }
}

// --- What a disconnection leaves behind -------------------------------------

TEST_F(LifecycleFaultTest, AReconnectionStartsIdleAndNoSetterRestartsOutput)
{
    ConnectWithListener();
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    ASSERT_TRUE(sim().waitForSamples(7000, 10000));
    g_listener.Clear();
    sim().unplug();
    ASSERT_TRUE(g_listener.WaitForCount(1, STUCK_MS));
    ASSERT_TRUE(sim().replug());
    ASSERT_TRUE(g_listener.WaitForCount(2, STUCK_MS));
    EXPECT_FALSE(ORVOIsPlaying());
    EXPECT_FALSE(sim().streaming()) << "the set-up put the device into streaming mode";
    EXPECT_EQ(ORVOSetAmplitude(1.5), 0);
    EXPECT_EQ(ORVOSetOutputLead(0, OUTPUT_LEAD_DEFAULT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(ORVOIsPlaying()) << "a setter restarted output by itself";
    EXPECT_FALSE(sim().streaming());
}

TEST_F(LifecycleFaultTest, AReconnectionWithAHostThreadCallingSettersIsQuick)
{
    ConnectWithListener();
    std::atomic<bool> stop{false};
    std::thread setters([&] {
        while (!stop) {
            ORVOSetAmplitude(1.0);
            ORVOSetOutputLead(1, OUTPUT_LEAD_DEFAULT);
        }
    });
    g_listener.Clear();
    const auto unplugged = Clock::now();
    sim().unplug();
    ASSERT_TRUE(g_listener.WaitForCount(1, STUCK_MS));
    ASSERT_TRUE(sim().replug());
    ASSERT_TRUE(g_listener.WaitForCount(2, STUCK_MS));
    const long long reconnectMs = MillisecondsSince(unplugged);
    std::printf("unplug to reconnection with a setter thread: %lld ms\n", reconnectMs);
    // It used to take 24-32 s (eight 3 s pump waits).
    EXPECT_LT(reconnectMs, 10000);
    // And it stays connected.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    setters.join();
    EXPECT_EQ(g_listener.Events(), (std::vector<bool>{false, true}));
}

// --- Ports that die -----------------------------------------------------------

TEST_F(LifecycleFaultTest, AHungUpPortStillListedIsNoticedWithoutTheWatchdog)
{
    ConnectWithListener();
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "idle");
        if (streaming) {
            ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
            ASSERT_TRUE(sim().waitForSamples(7000, 10000));
        }
        g_listener.Clear();
        const auto hungUp = Clock::now();
        sim().hangUp();
        ASSERT_TRUE(FileExists(sim().path())) << "the port's name must stay listed";
        ASSERT_TRUE(g_listener.WaitForCount(1, STUCK_MS));
        const long long noticedMs = MillisecondsSince(hungUp);
        std::printf("hung-up port (%s) noticed after %lld ms\n", streaming ? "streaming" : "idle", noticedMs);
        // The watchdog alone took 30-34 s.
        EXPECT_LT(noticedMs, 5000);
        EXPECT_FALSE(FileExists(LockFile()));
        ASSERT_TRUE(sim().replug());
        ASSERT_TRUE(g_listener.WaitForCount(2, STUCK_MS));
    }
}

TEST_F(LifecycleFaultTest, FreeWhileTheDeviceStreamsWithoutAskingIsPromptAndStopsIt)
{
    ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    ASSERT_TRUE(sim().waitForSamples(7000, 10000));
    sim().setRequestsPaused(true);
    const auto start = Clock::now();
    ASSERT_TRUE(ReturnsInTime([] { ORVOFree(); }));
    const long long freeMs = MillisecondsSince(start);
    std::printf("ORVOFree with a device that stopped asking: %lld ms\n", freeMs);
    EXPECT_LT(freeMs, 3000);  // it took 8 s
    EXPECT_FALSE(sim().streaming()) << "the device was left streaming";
    EXPECT_FALSE(ORVOIsPlaying());
    EXPECT_FALSE(FileExists(LockFile()));
}

TEST_F(LifecycleFaultTest, ARomStoreGivesUpPromptlyWhenThePortDies)
{
    ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
    sim().setRomNeverReady(true);
    std::atomic<long long> unpluggedAt{0};
    std::atomic<long long> returnedAt{0};
    const auto start = Clock::now();
    std::thread store([&] {
        ORVOSaveToStandaloneMode(FUNC_SINE);
        returnedAt = MillisecondsSince(start);
    });
    // Unplugged while the store polls the slot status.
    const bool polling = sim().waitUntil(
        [&] {
            for (const auto& entry : sim().log())
                if (entry.kind == EventKind::Command && entry.bytes.size() == 6 && entry.bytes[0] == 0xEA)
                    return true;
            return false;
        },
        STUCK_MS);
    sim().unplug();
    unpluggedAt = MillisecondsSince(start);
    store.join();
    ASSERT_TRUE(polling);
    const long long afterUnplugMs = returnedAt - unpluggedAt;
    std::printf("ROM store returned %lld ms after the unplug\n", afterUnplugMs);
    EXPECT_LT(afterUnplugMs, 3000);  // it polled on for up to 16 s
}

// A ROM store or an upload holds the library lock for seconds; a getter of a
// stored value reads it without waiting all that time.
TEST_F(LifecycleFaultTest, GettersOfStoredValuesDoNotWaitBehindALongHeldLock)
{
    ASSERT_EQ(ORVOSetAmplitude(1.25), ORVO_ERR_NOT_READY);  // nothing stored without a device
    ASSERT_TRUE(ORVOConnect(0, CONNECT_WAIT_MS));
    ASSERT_EQ(ORVOSetAmplitude(1.25), 0);
    std::atomic<bool> held{false};
    std::thread holder([&] {
        CAutoCriticalSection lock(g_CriticalSection);
        held = true;
        std::this_thread::sleep_for(std::chrono::seconds(3));
    });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }, STUCK_MS));
    const auto start = Clock::now();
    const double amplitude = ORVOGetAmplitude();
    const long long getterMs = MillisecondsSince(start);
    holder.join();
    EXPECT_DOUBLE_EQ(amplitude, 1.25);
    EXPECT_LT(getterMs, 2000);
}

}  // namespace
