// Many host threads at once against a streaming device that is unplugged and
// plugged back: setters, device exchanges, output switches, loaders and raw
// recording, with callbacks that call back into the library. Every call
// returns one of its documented results, no thread gets stuck, and the
// library streams again afterwards. Run under ThreadSanitizer as well.
#include "sim_fixture.h"
#include "test_helpers.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvo::test::Clock;
using orvo::test::MillisecondsSince;
using orvo::test::SimulatedDevice;

std::atomic<long> g_graphCalls{0};

// Runs with the library lock held: reads and, now and then, sets a value.
void OnGraph(double, double)
{
    if (++g_graphCalls % 500 == 0)
        ORVOSetAmplitude(ORVOGetAmplitude());
}

void OnFunction(int)
{
    (void)ORVOGetOutputFunction();
}

void OnFrequency(double)
{
    (void)ORVOGetAmplitude();
}

// A host thread that repeats one kind of call until stopped and keeps every
// result that is not among the expected ones.
class Worker {
public:
    Worker(std::string name, std::set<int> expected, std::function<int(long)> call)
        : name_(std::move(name)), expected_(std::move(expected)), call_(std::move(call)), thread_([this] { Run(); })
    {}
    ~Worker() { Join(); }

    void Stop() { stop_ = true; }
    bool Finished() const { return finished_; }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    const std::string& name() const { return name_; }
    long calls() const { return calls_; }
    const std::vector<int>& unexpected() const { return unexpected_; }

private:
    void Run()
    {
        for (long i = 0; !stop_; ++i) {
            const int result = call_(i);
            ++calls_;
            if (expected_.count(result) == 0 && unexpected_.size() < 10)
                unexpected_.push_back(result);
        }
        finished_ = true;
    }

    std::string name_;
    std::set<int> expected_;
    std::function<int(long)> call_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<long> calls_{0};
    std::vector<int> unexpected_;
    std::thread thread_;
};

bool WaitConnected(bool connected, int timeoutMs)
{
    const auto start = Clock::now();
    while (ORVOIsConnected() != connected && MillisecondsSince(start) < timeoutMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ORVOIsConnected() == connected;
}

TEST(Concurrency, HostThreadsCallbacksAndReplugsTogetherLeaveAWorkingLibrary)
{
    SimulatedDevice device(0, /*fast=*/false);
    ASSERT_TRUE(device.Connect());
    const orvo::test::TempDir files;
    const std::string recording = files.file("sine.txt");
    std::vector<double> sine(2000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / 500.0);
    const std::wstring wideRecording(recording.begin(), recording.end());
    ASSERT_EQ(OutputRaw(500, static_cast<int>(sine.size()), sine.data(), "sine", wideRecording.c_str()), ORVO_OK);

    ORVORegisterSignalOutputCallback(OnGraph);
    ORVORegisterOutputFunctionCallback(OnFunction);
    ORVORegisterFrequencyCallback(OnFrequency);
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_ECG_PQRST), ORVO_OK);

    // Results: 0, or -1 while no device is open or the pump is not ready; a
    // device exchange cut by the unplug may also be refused (-2).
    const std::set<int> setter = {ORVO_OK, ORVO_ERR_NOT_READY};
    const std::set<int> exchange = {ORVO_OK, ORVO_ERR_NOT_READY, ORVO_ERR_DEVICE_REFUSED};
    const std::set<int> loaded = {1};  // the loaders and the raw recording report 1 for done
    std::vector<std::unique_ptr<Worker>> workers;
    workers.push_back(std::make_unique<Worker>("stores", setter, [](long i) {
        switch (i % 3) {
        case 0:
            return ORVOSetAmplitude(1.0 + 0.1 * static_cast<double>(i % 5));
        case 1:
            return ORVOSetFrequency(1.0 + 0.1 * static_cast<double>(i % 5));
        default:
            return ORVOSetQRSDuration(80.0 + static_cast<double>(i % 20));
        }
    }));
    workers.push_back(std::make_unique<Worker>("exchanges", exchange, [](long i) {
        return i % 2 == 0 ? ORVOSetOutputLead(static_cast<int>(i % 4), OUTPUT_LEAD_DEFAULT)
                          : ORVOSetDCOffset(static_cast<int>(i % 4), 0);
    }));
    workers.push_back(std::make_unique<Worker>("functions", setter, [](long i) {
        static const int kFunctions[] = {FUNC_ECG_PQRST, FUNC_SINE, FUNC_FILE, FUNC_ECG_QRS_T};
        const int result = ORVOSetOutputFunction(kFunctions[i % 4]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return result;
    }));
    workers.push_back(std::make_unique<Worker>("loaders", loaded, [&](long i) {
        if (i % 2 == 0) {
            std::string path = recording;
            return LoadECGtxt(path.data(), 0) == static_cast<int>(sine.size()) ? 1 : 0;
        }
        std::vector<double> main(sine), dc(sine.size(), 0.0);
        RAW_ECG_DATA raw = {1000.0, static_cast<int32_t>(main.size()), main.data(), dc.data()};
        return ORVOLoadRawData(&raw) == static_cast<int>(main.size()) ? 1 : 0;
    }));
    workers.push_back(std::make_unique<Worker>("raw recording", loaded, [](long) {
        std::vector<double> ac(4000), dc(4000);
        const bool started = EnableRecordRaw(ac.data(), dc.data(), static_cast<int>(ac.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        DisableRecordRaw();  // the buffers go only after this returns
        return started ? 1 : 0;
    }));

    // Two unplugs while everything runs; each time the library must notice
    // and come back.
    for (int cycle = 0; cycle < 2; ++cycle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        device.sim().unplug();
        EXPECT_TRUE(WaitConnected(false, 10000)) << "cycle " << cycle << ": the unplug went unnoticed";
        ASSERT_TRUE(device.sim().replug());
        EXPECT_TRUE(WaitConnected(true, 20000)) << "cycle " << cycle << ": no reconnection";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    for (auto& worker : workers)
        worker->Stop();
    const auto stopped = Clock::now();
    for (auto& worker : workers) {
        while (!worker->Finished() && MillisecondsSince(stopped) < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!worker->Finished()) {
            ADD_FAILURE() << worker->name() << ": a call did not return within 30 s";
            std::abort();  // a stuck thread cannot be joined
        }
        worker->Join();
        EXPECT_GT(worker->calls(), 0) << worker->name();
        EXPECT_TRUE(worker->unexpected().empty())
            << worker->name() << ": unexpected result " << worker->unexpected().front();
    }
    EXPECT_GT(g_graphCalls.load(), 0);

    ORVORegisterSignalOutputCallback(nullptr);
    ORVORegisterOutputFunctionCallback(nullptr);
    ORVORegisterFrequencyCallback(nullptr);
    // Still working: a sine streams.
    ASSERT_TRUE(WaitConnected(true, 20000));
    ASSERT_EQ(ORVOSetOutputFunction(FUNC_SINE), ORVO_OK);
    const auto before = device.sim().counters().batches;
    EXPECT_TRUE(device.sim().waitUntil([&] { return device.sim().counters().batches >= before + 10; }, 10000))
        << "the stream did not come back";
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_OFF), ORVO_OK);
}

}  // namespace
