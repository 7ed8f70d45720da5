// orvoctl run against the virtual simulator: a sequence plays, its report
// holds what the device played with the sequence's annotations; --plan needs
// no device; a bad sequence plays nothing; Ctrl-C stops the run, keeps the
// report and releases the port.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "orvoctl_fixture.h"
#include "test_helpers.h"

#ifdef ORVOCTL_WITH_RHYTHMS

namespace orvo::test {
namespace {

constexpr double kStreamRate = 40000.0;
constexpr double kCodesPerMillivolt = 6400.0;  // the report's WFDB gain of the ECG signal

// The ECG signal of the report's WFDB record (format 16, ECG and DC frame by
// frame, little-endian), read here byte by byte.
std::vector<int16_t> RecordedEcg(const std::string& report)
{
    std::ifstream data(report + "/recording.dat", std::ios::binary);
    std::vector<int16_t> ecg;
    unsigned char frame[4];
    while (data.read(reinterpret_cast<char*>(frame), sizeof frame))
        ecg.push_back(static_cast<int16_t>(frame[0] | frame[1] << 8));
    return ecg;
}

size_t CountBeats(const std::string& csv)
{
    size_t beats = 0;
    for (const auto& line : Lines(csv))
        for (const char* code : {",N,", ",V,"})
            beats += Contains(line, code);
    return beats;
}

const char* const kSequence = R"({
  "name": "short run",
  "steps": [
    {"mark": "begin"},
    {"rhythm": "sinus", "bpm": 75, "seconds": 4},
    {"rhythm": "bigeminy", "seconds": 4, "label": "bigeminy"},
    {"function": "ecg", "bpm": 60, "seconds": 3}
  ]
})";

class OrvoctlRun : public OrvoctlDeviceTest {
protected:
    std::string WriteSequence(const std::string& name, const std::string& json)
    {
        const std::string path = dir().file(name);
        std::ofstream(path) << json;
        return path;
    }
};

TEST_F(OrvoctlRun, SequencePlaysAndItsReportHoldsWhatTheDevicePlayed)
{
    const std::string report = dir().file("report");
    const ProcessResult result = Run({"run", WriteSequence("short.json", kSequence), "--report", report});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "played short run: 3 of 3 steps, 11.000 s on " + dir().file("ttyACM0")))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "report " + report + "/index.html (")) << result.out;
    EXPECT_FALSE(sim().streaming());
    EXPECT_FALSE(FileExists(LockFile()));

    EXPECT_TRUE(Contains(ReadFile(report + "/recording.hea"), "recording 2 40000 440000\n"));
    const std::string csv = ReadFile(report + "/annotations.csv");
    const size_t annotations = Lines(csv).size() - 1;
    const size_t beats = CountBeats(csv);
    EXPECT_EQ(beats, 5u + 6u + 3u);  // sinus 75/min for 4 s, three N V pairs, 60/min for 3 s
    EXPECT_TRUE(
        Contains(result.out, "(" + std::to_string(annotations) + " annotations, " + std::to_string(beats) + " beats)"))
        << result.out;

    // The two rhythm steps played as one recording: the device's first 8 s
    // are the recording's, one DAC code apart at most (the device gets whole
    // codes of what the library computed).
    const auto played = sim().samples();
    const std::vector<int16_t> ecg = RecordedEcg(report);
    const auto count = static_cast<size_t>(8 * kStreamRate);
    ASSERT_GE(played.size(), count);
    ASSERT_EQ(ecg.size(), static_cast<size_t>(11 * kStreamRate));
    for (size_t i = 0; i < count; ++i)
        ASSERT_NEAR(ecg[i] / kCodesPerMillivolt, orvo::sim::mainCodeToMillivolts(played[i].main), 1.0 / 6400 + 1e-9)
            << i;

    const std::string html = ReadFile(report + "/index.html");
    for (const char* part : {"short run", "bigeminy", "begin", "step-003.svg", "complete"})
        EXPECT_TRUE(Contains(html, part)) << part;
    EXPECT_TRUE(FileExists(report + "/recording.edf"));
    EXPECT_TRUE(FileExists(report + "/annotations.csv"));
}

TEST_F(OrvoctlRun, PlanListsTheStepsWithoutADevice)
{
    sim().stop();
    const ProcessResult result = Run({"run", WriteSequence("short.json", kSequence), "--plan"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 5u) << result.out;
    EXPECT_EQ(lines[0], "short run: 3 steps, 11.000 s");
    EXPECT_TRUE(Contains(lines[2], "1      0.000      4.000  rhythm    sinus                 bpm=75  # begin"))
        << lines[2];
    EXPECT_TRUE(Contains(lines[3], "2      4.000      4.000  rhythm    bigeminy                # bigeminy"))
        << lines[3];
    EXPECT_TRUE(Contains(lines[4], "3      8.000      3.000  function  ecg                   bpm=60  # begin"))
        << lines[4];
}

TEST_F(OrvoctlRun, FaultsAreReportedBeforeAnythingPlays)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"run"}, 2, "run needs one sequence file"},
        {{"run", dir().file("missing.json")}, 1, "missing.json: cannot be read"},
        {{"run",
          WriteSequence("bad.json", R"({"name": "bad", "steps": [{"rhythm": "sinus", "bpm": 500, "seconds": 2}]})")},
         1,
         "bad.json: steps[0]: bpm 500 is outside 10..350"},
        {{"run", WriteSequence("ok.json", kSequence), "--reprot", "x"}, 2, "--reprot"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    }
    EXPECT_EQ(sim().sampleCount(), 0u);
    EXPECT_FALSE(FileExists(LockFile()));
}

class OrvoctlRunRealTime : public OrvoctlRun {
protected:
    OrvoctlRunRealTime() { fast_ = false; }
};

TEST_F(OrvoctlRunRealTime, InterruptStopsTheRunAndKeepsTheReport)
{
    const std::string report = dir().file("report");
    auto child = Start({"run", WriteSequence("short.json", kSequence), "--report", report});
    WaitForPlayed(static_cast<size_t>(kStreamRate / 2));
    child->Signal(SIGINT);
    const ProcessResult result = child->Wait();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_TRUE(Contains(result.out, "(interrupted)")) << result.out;
    EXPECT_FALSE(sim().streaming());
    EXPECT_FALSE(FileExists(LockFile()));
    EXPECT_TRUE(Contains(ReadFile(report + "/index.html"), "stopped during step 1"));
}

}  // namespace
}  // namespace orvo::test
#endif
