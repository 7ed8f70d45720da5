// The request gate: each device request lets through the host calls that were
// already waiting for it; the pump waits, within a budget, for the calls it let
// through (device exchanges and stores alike), so looping setters can neither
// starve the stream nor be starved themselves, and a store lands in the batch
// that answers the request that admitted it.
#include "sim_fixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "api/request_gate.h"
#include "platform/platform.h"

namespace {

using orvo::test::RealTimeConnectedTest;

class GateTest : public ::testing::Test {
protected:
    RequestGate gate;
};

// The pump waits for an admitted call until it has left.
TEST_F(GateTest, ThePumpWaitsForTheCallsItAdmitted)
{
    std::atomic<bool> admitted{false};
    std::atomic<bool> open{false};
    std::atomic<bool> left{false};
    std::thread host([&] {
        const uint64_t turn = gate.Enter(5000);
        admitted = turn != 0;
        open = gate.StillOpen(turn);
        // The pump must still be waiting while the admitted call works.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = true;
        gate.Leave(turn);
    });
    // Open until the call is counted in (it may not be waiting yet).
    while (!admitted)
        gate.Open(5000);
    EXPECT_TRUE(open);
    EXPECT_TRUE(left) << "Open returned before the admitted call left";
    host.join();
}

// An admitted call that has not left when the budget is spent holds the pump
// no longer: the request takes no more host work (an exchange then waits for
// the next request).
TEST_F(GateTest, ThePumpWaitsForAnAdmittedCallNoLongerThanItsBudget)
{
    std::atomic<bool> admitted{false};
    std::atomic<bool> pumpWentOn{false};
    std::atomic<bool> sawPumpGoOn{false};
    std::atomic<bool> openAfterBudget{true};
    std::thread host([&] {
        const uint64_t turn = gate.Enter(5000);
        admitted = turn != 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pumpWentOn && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawPumpGoOn = pumpWentOn.load();
        openAfterBudget = gate.StillOpen(turn);
        gate.Leave(turn);  // no longer counted: changes nothing
    });
    while (!admitted)
        gate.Open(20);
    pumpWentOn = true;
    host.join();
    EXPECT_TRUE(sawPumpGoOn) << "the pump waited past its budget";
    EXPECT_FALSE(openAfterBudget);
    // Nothing is left counted: the next request does not wait.
    const auto start = std::chrono::steady_clock::now();
    gate.Open(60000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(GateTest, ACallTimesOutWhenNoRequestComes)
{
    EXPECT_EQ(gate.Enter(20), 0u);
    // A timed-out call is no longer counted: the next request does not wait.
    gate.Open(60000);
}

TEST_F(GateTest, ACallArrivingAfterARequestWaitsForTheNextOne)
{
    gate.Open(5000);  // nobody waits: returns at once
    std::atomic<bool> admitted{false};
    std::thread host([&] {
        const uint64_t turn = gate.Enter(5000);
        admitted = turn != 0;
        gate.Leave(turn);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(admitted) << "admitted without a request";
    while (!admitted)
        gate.Open(5000);
    host.join();
}

TEST_F(GateTest, ALoopingCallGetsOneTurnPerRequest)
{
    std::mutex mutex;
    std::condition_variable turnTaken;
    int turns = 0;
    std::atomic<bool> stop{false};
    std::thread host([&] {
        while (!stop) {
            const uint64_t turn = gate.Enter(50);
            if (turn == 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++turns;
            }
            turnTaken.notify_all();
            gate.Leave(turn);
        }
    });
    for (int request = 1; request <= 20; ++request) {
        std::unique_lock<std::mutex> lock(mutex);
        while (turns < request) {
            lock.unlock();
            gate.Open(5000);
            lock.lock();
            turnTaken.wait_for(lock, std::chrono::milliseconds(5), [&] { return turns >= request; });
        }
        EXPECT_EQ(turns, request) << "more than one turn for one request";
    }
    stop = true;
    host.join();
}

// Four host threads call setters without pause while the device streams
// function 8 in real time.
class LoopingSettersTest : public RealTimeConnectedTest {
protected:
    struct Outcome {
        bool flowing;  // the stream went on for the given number of batches
        int failures;  // calls that did not return 0
    };

    // Each host thread i calls call(i) in a loop until the given number of
    // batches were played (20 s at most).
    Outcome LoopWhileStreaming(const std::function<int(int)>& call, uint64_t batches)
    {
        EXPECT_EQ(ORVOSetOutputFunction(FUNC_ECG_PQRST), 0);
        EXPECT_TRUE(sim().waitUntil([&] { return sim().counters().requests >= 2; }, 5000));
        const auto before = sim().counters();
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        std::vector<std::thread> hosts;
        for (int i = 0; i < 4; ++i) {
            hosts.emplace_back([&, i] {
                while (!stop) {
                    if (call(i) != 0)
                        ++failures;
                }
            });
        }
        const bool flowing =
            sim().waitUntil([&] { return sim().counters().batches >= before.batches + batches; }, 20000);
        stop = true;
        for (auto& host : hosts)
            host.join();
        return {flowing, failures.load()};
    }
};

// Every setter returns 0 (none times out after 3000 ms), and the stream keeps
// going, batch after batch.
TEST_F(LoopingSettersTest, NeitherStarveTheStreamNorTimeOut)
{
    const uint64_t gaps = sim().counters().sequenceGaps;
    const Outcome outcome = LoopWhileStreaming(
        [](int i) { return i % 2 == 0 ? ORVOSetAmplitude(1.0 + 0.1 * i) : ORVOSetFrequency(1.2); }, 40);
    EXPECT_TRUE(outcome.flowing) << "the stream stalled while setters looped";
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(sim().counters().sequenceGaps, gaps);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
}

// Device exchanges made while the device streams fall between a request and
// the batch that answers it, also while other threads keep storing values.
TEST_F(LoopingSettersTest, ExchangesFallBetweenARequestAndItsBatchWhileStoresLoop)
{
    const Outcome outcome = LoopWhileStreaming(
        [](int i) { return i < 2 ? ORVOSetOutputLead(i, OUTPUT_LEAD_DEFAULT) : ORVOSetAmplitude(1.0 + 0.1 * i); }, 30);
    EXPECT_TRUE(outcome.flowing) << "the stream stalled while setters looped";
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);

    const auto log = sim().log();
    size_t lastBatch = 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].kind == orvo::sim::EventKind::Batch)
            lastBatch = i;
    bool streaming = false;
    bool requestInHand = false;
    int exchanges = 0;
    for (size_t i = 0; i <= lastBatch; ++i) {
        switch (log[i].kind) {
        case orvo::sim::EventKind::Request:
            requestInHand = true;
            break;
        case orvo::sim::EventKind::Batch:
            streaming = true;
            requestInHand = false;
            break;
        case orvo::sim::EventKind::Command:
            if (streaming) {
                ++exchanges;
                EXPECT_TRUE(requestInHand) << "command at log entry " << i << " came after a batch, before a request";
            }
            break;
        default:
            break;
        }
    }
    EXPECT_GT(exchanges, 0);
}

constexpr size_t kBeat = 40000;  // samples of one beat at the default 1 Hz
constexpr size_t kBatch = 700;
constexpr int kLatestBatch = 3;  // how many batches late a change is looked for

// Whether samples [from, from + 700) equal those one beat away (+1 the next
// beat, -1 the previous), within one code of rounding.
bool BatchLikeBeat(const std::vector<orvo::sim::PlayedSample>& samples, size_t from, int beats)
{
    for (size_t i = from; i < from + kBatch; ++i) {
        const size_t other = beats > 0 ? i + kBeat : i - kBeat;
        if (std::abs(samples[i].main - samples[other].main) > 1)
            return false;
    }
    return true;
}

class StoreTiming : public RealTimeConnectedTest {
protected:
    // Holds the device's requests back early in beat's QRS, calls
    // ORVOSetQRSDuration(durationMs) so that it waits for the next request,
    // lets the requests go, and returns in which batch the new shape began,
    // counted from the batch that answers the first request (-1: not a clean
    // change from the old shape to the new at a batch start).
    int ChangeQrsDuringBeat(size_t beat, double durationMs)
    {
        WaitForSamples(beat * kBeat + 1000);  // 25 ms into the beat
        sim().setRequestsPaused(true);
        SleepEx(60);  // the request in hand is answered
        sim().clearLog();
        int result = -9;
        std::thread host([&] { result = ORVOSetQRSDuration(durationMs); });
        SleepEx(50);  // the call waits for a request
        sim().setRequestsPaused(false);
        host.join();
        EXPECT_EQ(result, 0);
        WaitForSamples((beat + 2) * kBeat);

        const auto log = sim().log();
        size_t first = 0;
        while (first < log.size() && log[first].kind != orvo::sim::EventKind::Request)
            ++first;
        while (first < log.size() && log[first].kind != orvo::sim::EventKind::Batch)
            ++first;
        if (first == log.size()) {
            ADD_FAILURE() << "no batch answered the request";
            return -1;
        }
        const auto samples = PlayedSamples();
        const size_t answering = static_cast<size_t>(log[first].sequence) * 14;
        // 100 and 200 ms QRS complexes differ from 10 to 210 ms into the beat.
        if (answering < beat * kBeat + kBatch || answering + (kLatestBatch + 1) * kBatch > beat * kBeat + 8000) {
            ADD_FAILURE() << "the answering batch lies outside the QRS, at sample " << answering - beat * kBeat;
            return -1;
        }
        if (!BatchLikeBeat(samples, answering - kBatch, -1))
            return -1;
        for (int late = 0; late <= kLatestBatch; ++late) {
            const size_t batch = answering + late * kBatch;
            const bool likeOld = BatchLikeBeat(samples, batch, -1);
            const bool likeNew = BatchLikeBeat(samples, batch, +1);
            if (likeNew && !likeOld)
                return late;
            if (!likeOld)
                return -1;
        }
        return -1;
    }
};

// A setter that only stores a value, called while output runs, takes effect
// from the first sample of the batch that answers the request that admitted
// it: the pump waits (within its budget) for the admitted store. A host too
// slow for the budget has its store land a batch or two later, so of five
// tries one must land exactly (before, none did: it always began in the next
// batch), and none may land anywhere but at a batch start.
TEST_F(StoreTiming, AStoreBeginsInTheBatchThatAnswersTheRequestThatAdmittedIt)
{
    sim().clearSamples();
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_ECG_QRS_T), 0);  // 1 Hz, QRS 100 ms
    ASSERT_EQ(ORVOSetQRSDuration(100.0), 0);
    std::string landings;
    for (size_t attempt = 0; attempt < 5; ++attempt) {
        const size_t beat = 2 + 2 * attempt;
        const int late = ChangeQrsDuringBeat(beat, attempt % 2 == 0 ? 200.0 : 100.0);
        EXPECT_GE(late, 0) << "beat " << beat << ": no clean change at a batch start";
        landings += (landings.empty() ? "" : " ") + std::to_string(late);
    }
    std::printf("[ figures  ] batches from the answering one to the change, five stores: %s\n", landings.c_str());
    EXPECT_NE(landings.find('0'), std::string::npos) << "no store began in the batch that answered its request";
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
}

}  // namespace

#ifdef __linux__
#include <dirent.h>
#include <sched.h>
#include <string>

namespace {

// Threads of this process running with real-time (FIFO) scheduling.
int FifoThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        if (sched_getscheduler(std::stoi(entry->d_name)) == SCHED_FIFO)
            ++count;
    }
    closedir(tasks);
    return count;
}

bool SystemAllowsRealtime()
{
    bool allowed = false;
    std::thread probe([&] { allowed = RaiseCurrentThreadToRealtime(); });
    probe.join();
    return allowed;
}

// The poll thread runs real-time where the system allows it, and at normal
// priority once the host says so.
TEST_F(RealTimeConnectedTest, PollThreadRunsRealTimeUntilTheHostTurnsItOff)
{
    if (!SystemAllowsRealtime())
        GTEST_SKIP() << "this system refuses real-time scheduling";
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), 0);
    EXPECT_TRUE(sim().waitUntil([] { return FifoThreads() == 1; }, 5000)) << FifoThreads() << " FIFO threads";
    ORVOSetRealtimePriority(false);
    EXPECT_TRUE(sim().waitUntil([] { return FifoThreads() == 0; }, 5000)) << FifoThreads() << " FIFO threads";
    ORVOSetRealtimePriority(true);
    EXPECT_TRUE(sim().waitUntil([] { return FifoThreads() == 1; }, 5000)) << FifoThreads() << " FIFO threads";
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
}

}  // namespace
#endif
