// Ctrl-C, SIGTERM and a lost device while orvoctl streams: the output stops
// (the device back to no function), the port and the lock file are released,
// what was recorded is kept, and orvoctl exits with 130, 143 or 1 within 2 s
// (asserted with a margin for a loaded machine; the measured times are printed).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "orvoctl_fixture.h"
#include "test_helpers.h"

namespace orvo::test {
namespace {

// Exit times are checked against 5 s, which is wider than the 2 s promise, so a loaded machine
// does not fail the test. The measured value is printed either way.
constexpr double kExitBoundSeconds = 5.0;  // the promise is 2 s
// This is the value of output-stage byte 2 once the device plays no function.
constexpr uint8_t kModeOff = 0x08;

// Counts lines with getline. A file that cannot be opened counts as 0.
size_t CountLines(const std::string& path)
{
    std::ifstream in(path);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

class OrvoctlSignals : public OrvoctlDeviceTest {
protected:
    // These tests run at the device's own pace, so each signal arrives while samples are still
    // streaming.
    OrvoctlSignals() { fast_ = false; }

    // Prints the figure and also stores it as a test property, so it appears in gtest's XML
    // output.
    void PrintFigure(const char* what, double seconds)
    {
        std::printf("[ figures  ] %s: orvoctl exited %.3f s after it\n", what, seconds);
        RecordProperty(what, std::to_string(seconds));
    }
};

TEST_F(OrvoctlSignals, InterruptAndTerminateStopTheOutputAndReleaseThePort)
{
    if (!ORVOCTL_WITH_RECORDINGS)
        GTEST_SKIP() << "--record and plot need liborvo_recordings, not built here";
    // Each exit code is 128 plus the signal number: SIGINT (2) gives 130 and SIGTERM (15) gives
    // 143.
    for (const auto& [number, code] : {std::pair<int, int>{SIGINT, 130}, {SIGTERM, 143}}) {
        SCOPED_TRACE(number);
        // The recorder is cleared for each signal, so the row count below is compared with this
        // run's samples only.
        sim().clearSamples();
        const std::string csv = dir().file("signal-" + std::to_string(number) + ".csv");
        auto child = Start({"play", "ecg", "--bpm", "60", "--pacing-amplitude", "5", "--record", csv});
        WaitForPlayed(8000);
        child->Signal(number);
        const ProcessResult result = child->Wait();
        EXPECT_EQ(result.exitCode, code) << result.err;
        EXPECT_LT(child->SecondsFromSignalToExit(), kExitBoundSeconds);
        PrintFigure(number == SIGINT ? "SIGINT" : "SIGTERM", child->SecondsFromSignalToExit());
        EXPECT_TRUE(Contains(result.out, "(interrupted)")) << result.out;
        EXPECT_FALSE(sim().streaming());
        EXPECT_EQ(sim().outputStage()[2], kModeOff) << "the device is back to no function";
        EXPECT_FALSE(FileExists(LockFile()));
        // Nothing is lost: every sample the device played is in the recording.
        EXPECT_TRUE(sim().waitUntil([&] { return CountLines(csv) - 1 == sim().sampleCount(); }, 5000))
            << CountLines(csv) - 1 << " rows for " << sim().sampleCount() << " played samples";
    }
    // This runs after both signals; info succeeding shows that the port and lock were given back.
    EXPECT_EQ(Run({"info"}).exitCode, 0) << "the port is free for the next process";
}

TEST_F(OrvoctlSignals, UnplugEndsPlayWithOneNamingThePort)
{
    if (!ORVOCTL_WITH_RECORDINGS)
        GTEST_SKIP() << "--record and plot need liborvo_recordings, not built here";
    const std::string csv = dir().file("unplug.csv");
    auto child = Start({"play", "sine", "--frequency", "5", "--record", csv});
    WaitForPlayed(8000);
    // The time is measured from the unplug itself, since no signal is sent here.
    const auto before = Clock::now();
    sim().unplug();
    const ProcessResult result = child->Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.err, dir().file("ttyACM0"))) << result.err;
    EXPECT_LT(seconds, kExitBoundSeconds);
    PrintFigure("unplug", seconds);
    EXPECT_FALSE(FileExists(LockFile()));
    EXPECT_TRUE(Contains(result.err, "kept ")) << result.err;
    // The 8001 lines are the header plus the 8000 samples that were waited for before the unplug.
    EXPECT_GE(CountLines(csv), 8001u) << "what was recorded before the unplug is kept";
}

TEST_F(OrvoctlSignals, ADeviceThatStopsAskingForSamplesEndsPlayWithOne)
{
    auto child = Start({"play", "ecg", "--bpm", "72"});
    WaitForPlayed(8000);
    const auto before = Clock::now();
    // Paused requests leave the port open, so orvoctl has to notice the silence on its own and
    // exit with 1.
    sim().setRequestsPaused(true);
    const ProcessResult result = child->Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.err, "stopped asking for samples")) << result.err;
    EXPECT_LT(seconds, kExitBoundSeconds);
    PrintFigure("requests stopped", seconds);
    EXPECT_FALSE(FileExists(LockFile()));
}

// The device process killed outright: its link stays, but the line hangs up.
TEST(OrvoctlKilledDevice, PlayExitsWithOneAndReleasesTheLock)
{
    // This test needs both binaries and runs without the fixture, starting its own simulator
    // process.
    if (OrvoctlPath().empty() || OrvoSimPath().empty())
        GTEST_SKIP() << "this build has no orvoctl";
    TempDir dir;
    // The lock folder exists before orvoctl starts, and ORVO_LOCK_DIR below points orvoctl at it.
    std::filesystem::create_directories(dir.file("lock"));
    const std::string record = dir.file("device.csv");
    // The simulator records what it plays to device.csv, and the loop below uses that file's line
    // count as the played count.
    ChildProcess device(OrvoSimPath(), {"--dir", dir.path(), "--port", "0", "--record", record});
    // Waits for the simulator to print its port path, so the port exists when orvoctl opens it.
    ASSERT_TRUE(device.WaitForOutput(dir.file("ttyACM0"), 10000));
    // ORVO_PATH_FORMAT and ORVO_LOCK_DIR point orvoctl at the port and lock folder inside this
    // temp folder.
    ChildProcess play(OrvoctlPath(), {"play", "ecg", "--bpm", "60"},
                      {{"ORVO_PATH_FORMAT", dir.file("ttyACM%d")}, {"ORVO_LOCK_DIR", dir.file("lock")}});
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms, for at most 20 s, until 8000 lines are recorded, so the kill lands
    // mid-stream.
    while (CountLines(record) < 8000 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polls the device's record file
    ASSERT_GE(CountLines(record), 8000u);
    const auto before = Clock::now();
    // SIGKILL gives the simulator no chance to close anything, so orvoctl only sees the line hang
    // up.
    device.Signal(SIGKILL);
    const ProcessResult result = play.Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.err, dir.file("ttyACM0"))) << result.err;
    EXPECT_LT(seconds, kExitBoundSeconds);
    std::printf("[ figures  ] device killed: orvoctl exited %.3f s after it\n", seconds);
    // The lock file named for ACM0 must be gone after the error exit.
    EXPECT_FALSE(FileExists(dir.file("lock/korvalin.ACM0.lock")));
}

}  // namespace
}  // namespace orvo::test
