// orvoctl rhythms and rhythm against the virtual simulator: the table of
// rhythms with their settings; a rhythm played for some seconds, written with
// its annotations and drawn; settings and file names refused before
// connecting.
#include <gtest/gtest.h>

#include "orvoctl_fixture.h"
#include "test_helpers.h"

#ifdef ORVOCTL_WITH_RHYTHMS

namespace orvo::test {
namespace {

constexpr double kStreamRate = 40000.0;

using OrvoctlRhythm = OrvoctlDeviceTest;

TEST_F(OrvoctlRhythm, RhythmsListsEachRhythmWithItsSettings)
{
    sim().stop();
    const ProcessResult text = Run({"rhythms"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(Contains(text.out, "av_block_3                 block        (BIII")) << text.out;
    EXPECT_TRUE(Contains(text.out, "    --atrial-bpm           75 (0..450 /min)")) << text.out;
    const ProcessResult json = Run({"rhythms", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_TRUE(Contains(json.out, R"({"name": "afib_coarse", "group": "atrial", "label": "(AFIB")")) << json.out;
    EXPECT_TRUE(Contains(json.out, R"({"name": "f_wave_hz", "unit": "Hz", "minimum": 3, "maximum": 12, "default": 6)"))
        << json.out;
    EXPECT_FALSE(Contains(json.out.substr(0, json.out.find("sinus_bradycardia")), "f_wave_hz"));
}

// Complete block for 3 s: the device played it once and the WFDB record
// holds what streamed with the rhythm's beats; the SVG draws them.
TEST_F(OrvoctlRhythm, RhythmPlaysForItsSecondsAndIsWrittenWithItsAnnotations)
{
    const std::string record = dir().file("block.hea");
    const std::string plot = dir().file("block.svg");
    const ProcessResult result =
        Run({"rhythm", "av_block_3", "--bpm", "45", "--seconds", "3", "--out", record, "--plot", plot});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "played av_block_3")) << result.out;
    EXPECT_TRUE(Contains(result.out, "wrote 120400 samples (3.010 s) with")) << result.out;
    EXPECT_FALSE(sim().streaming());
    EXPECT_GE(sim().sampleCount(), static_cast<size_t>(3 * kStreamRate));
    EXPECT_TRUE(Contains(ReadFile(record), "block 2 40000 120400"));
    EXPECT_TRUE(FileExists(dir().file("block.atr")));
    const std::string svg = ReadFile(plot);
    EXPECT_TRUE(Contains(svg, ">E<")) << svg.substr(0, 300);
    EXPECT_TRUE(Contains(svg, ">(BIII<"));
}

// At the device's own pace the stream's time comes from the graph callback:
// without it the rhythm counted as stalled after 1.5 s and failed.
class OrvoctlRhythmRealTime : public OrvoctlRhythm {
protected:
    OrvoctlRhythmRealTime() { fast_ = false; }
};

TEST_F(OrvoctlRhythmRealTime, PlaysItsSecondsAtTheDevicesPace)
{
    const ProcessResult result = Run({"rhythm", "sinus", "--seconds", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, " for 2.0")) << result.out;
}

TEST_F(OrvoctlRhythm, FaultsAreFoundBeforeConnecting)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"rhythm"}, "rhythm needs the rhythm's name first"},
        {{"rhythm", "sinus_rythm"}, "no rhythm 'sinus_rythm'"},
        {{"rhythm", "sinus", "--bpm", "400"}, "--bpm"},
        {{"rhythm", "pac", "--ectopic-every", "2.5"}, "takes a whole number"},
        {{"rhythm", "sinus", "--f-wave-hz", "6"}, "--f-wave-hz"},
        {{"rhythm", "sinus", "--out", dir().file("x.wav"), "--seconds", "2"}, "--out must end in .edf"},
        {{"rhythm", "sinus", "--out", dir().file("x.edf")}, "--out and --plot need --seconds"},
        {{"rhythm", "sinus", "--plot", dir().file("x.svg"), "--seconds", "301"},
         "--plot needs --seconds S of at most 300 s"},
        {{"rhythm", "sinus", "--plot", dir().file("x.png"), "--seconds", "2"}, "--plot must end in .svg"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    }
    EXPECT_EQ(sim().sampleCount(), 0u);
    EXPECT_FALSE(FileExists(LockFile()));
}

}  // namespace
}  // namespace orvo::test
#endif
