// orvoctl run against the virtual simulator: a sequence plays, its report
// holds what the device played with the sequence's annotations; --plan needs
// no device; a bad sequence plays nothing; Ctrl-C stops the run, keeps the
// report and releases the port.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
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
        {{"run"}, 2, "run needs one sequence"},
        {{"run", "no-such-sequence"}, 2, "no sequence file 'no-such-sequence' and no shipped sequence of that name"},
        {{"run", WriteSequence("ok.json", kSequence), "--report", WriteSequence("file", "x")}, 2, "not a folder"},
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

// The report a lab files: each step's settings (the defaults too) and the
// time it began, the run's provenance (the operator, the sequence's SHA-256,
// the versions, the device), time marks on whole seconds; a folder that
// holds a report is refused before connecting unless --force replaces it.
TEST_F(OrvoctlRun, ReportCarriesTheProvenanceAndIsNotWrittenOver)
{
    const std::string report = dir().file("report");
    const std::string json = R"({"name": "lab", "steps": [{"rhythm": "afib_coarse", "seconds": 2.5},
        {"function": "sine", "seconds": 1}, {"rhythm": "vf_fine", "seconds": 1}]})";
    const std::string sequence = WriteSequence("lab.json", json);
    const ProcessResult first = Run({"run", sequence, "--report", report, "--operator", "A. Tester"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string html = ReadFile(report + "/index.html");
    for (const std::string& part :
         std::vector<std::string>{"A. Tester", "orvoctl 1.", "liborvo 1.", "virtual (orvo-sim", "stand-ins", sequence,
                                  "bpm=100, amplitude_mv=1", "f_wave_hz=6, seed=1", "amplitude_mv=1, frequency_hz=1",
                                  "amplitude_mv=0.2, vf_hz=6, seed=1", "fast mode"})
        EXPECT_TRUE(Contains(html, part)) << part;
    // The SHA-256 of the file as sha256sum gives it.
    std::FILE* sum = popen(("sha256sum " + sequence).c_str(), "r");
    ASSERT_NE(sum, nullptr);
    char digest[65] = {};
    ASSERT_EQ(std::fread(digest, 1, 64, sum), 64u);
    pclose(sum);
    EXPECT_TRUE(Contains(html, digest)) << digest;
    // Time marks of the third step (from 3.5 s) on whole seconds.
    const std::string svg = ReadFile(report + "/step-003.svg");
    EXPECT_TRUE(Contains(svg, ">4 s<")) << svg.substr(0, 200);
    EXPECT_FALSE(Contains(svg, ">3.5 s<"));

    const size_t played = sim().sampleCount();
    const ProcessResult again = Run({"run", sequence, "--report", report});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(Contains(again.err, "holds a report already (--force replaces it")) << again.err;
    EXPECT_EQ(sim().sampleCount(), played);

    std::ofstream(report + "/step-009.svg") << "<svg/>";
    std::ofstream(report + "/notes.txt") << "mine";
    const ProcessResult forced = Run({"run", sequence, "--report", report, "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_FALSE(FileExists(report + "/step-009.svg"));
    EXPECT_TRUE(FileExists(report + "/notes.txt"));
    EXPECT_TRUE(Contains(ReadFile(report + "/index.html"), "Operator</th><td>not given"));
}

// The sequence from standard input, or a shipped one by its name.
TEST_F(OrvoctlRun, SequenceFromStandardInputOrByName)
{
    const ProcessResult piped = Run({"run", "-", "--plan"}, 120000, WriteSequence("short.json", kSequence));
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(Lines(piped.out)[0], "short run: 3 steps, 11.000 s");
    const ProcessResult empty = Run({"run", "-", "--plan"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(Contains(empty.err, "standard input: not valid JSON")) << empty.err;

    auto env = Env();
    env["ORVO_SEQUENCES"] = ORVO_SEQUENCES;
    const ProcessResult list = RunOrvoctl({"run", "--list"}, env);
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_TRUE(Contains(list.out, "heart-rate-accuracy                 180.0 s  Heart-rate accuracy")) << list.out;
    const ProcessResult named = RunOrvoctl({"run", "tall-t-wave-rejection", "--plan"}, env);
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(Contains(named.out, "Tall T-wave rejection: 7 steps, 105.000 s")) << named.out;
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
