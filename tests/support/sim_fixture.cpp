/*
 * Connects library tests to a virtual simulator. PointLibraryAt aims the library's device path and
 * lock directory at a temporary directory, and SimulatedDevice owns that directory and a running
 * simulator. ConnectedTest creates and connects one per test, then plays output functions and
 * collects the played samples.
 */
#include "sim_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace orvo::test {

void PointLibraryAt(const TempDir& dir)
{
    const std::string format = dir.file("ttyACM%d");
    ORVOSetDevicePathFormat(format.c_str());
    // The lock directory is created before the library is pointed at it.
    std::filesystem::create_directories(dir.file("lock"));
    ORVOSetLockDirectory(dir.file("lock").c_str());
}

SimulatedDevice::SimulatedDevice(int port, bool fast) : port_(port)
{
    orvo::sim::SimulatorConfig config;
    config.dir = dir_.path();
    config.port = port;
    config.fast = fast;
    sim_ = std::make_unique<orvo::sim::Simulator>(config);
    if (!sim_->start())
        throw std::runtime_error("the virtual simulator did not start");
    // Pointed only after the simulator started, so a failed start leaves the library's paths
    // untouched.
    PointLibraryAt(dir_);
}

SimulatedDevice::~SimulatedDevice()
{
    // ORVOFree runs only after a successful Connect, and before the simulator stops.
    if (connected_)
        ORVOFree();
    sim_->stop();
}

std::string SimulatedDevice::lockFile(int port) const
{
    return dir_.file("lock/korvalin.ACM" + std::to_string(port) + ".lock");
}

bool SimulatedDevice::Connect(unsigned int timeoutMs)
{
    connected_ = ORVOConnect(port_, timeoutMs);
    return connected_;
}

void ConnectedTest::SetUp()
{
    device_ = std::make_unique<SimulatedDevice>(0, fast_);
    ASSERT_TRUE(device_->Connect());
}

void ConnectedTest::TearDown()
{
    // Destroying the device frees the library connection and stops the simulator.
    device_.reset();
}

void ConnectedTest::WaitForSamples(size_t n, int timeoutMs)
{
    ASSERT_TRUE(sim().waitForSamples(n, timeoutMs)) << "only " << sim().sampleCount() << " samples played";
}

std::vector<orvo::sim::PlayedSample> ConnectedTest::Play(int function, size_t n)
{
    // Output is switched off after n samples, but samples still draining may follow, so more than
    // n can be returned.
    EXPECT_EQ(ORVOSetOutputFunction(function), 0);
    WaitForSamples(n);
    EXPECT_EQ(ORVOSetOutputFunction(FUNC_OFF), 0);
    return PlayedSamples();
}

std::vector<orvo::sim::PlayedSample> ConnectedTest::PlayedSamples()
{
    // Count first: a batch recorded between the two reads only adds to the copy.
    const size_t counted = sim().sampleCount();
    auto samples = sim().samples();
    EXPECT_GE(samples.size(), counted) << "the start of the stream was dropped";
    return samples;
}

std::vector<orvo::sim::LogEntry> Commands(const std::vector<orvo::sim::LogEntry>& log)
{
    std::vector<orvo::sim::LogEntry> commands;
    for (const auto& entry : log) {
        if (entry.kind == orvo::sim::EventKind::Command)
            commands.push_back(entry);
    }
    return commands;
}

bool IsOutputStageWrite(const orvo::sim::LogEntry& entry)
{
    return entry.kind == orvo::sim::EventKind::Command && entry.bytes.size() == 64 && entry.bytes[0] == 0x00 &&
           entry.bytes[1] == 0xFF;
}

}  // namespace orvo::test
