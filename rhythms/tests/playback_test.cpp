// Rhythms played through liborvo's recording path to the virtual simulator:
// what the device played is the ECG model's own beat where the rhythm is the
// model's, and for a representative set the tests' detector finds every
// annotated beat in the device's recording at the set rate, with the set QRS
// width and PR interval and the pacing pulses on the DC channel.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "beat_scoring.h"
#include "qrs_detector.h"
#include "sim_fixture.h"

namespace {

using namespace orvo::test;
using orvo::sim::PlayedSample;

constexpr double kStreamRate = 40000.0;
constexpr double kShapeRate = 1000.0;
constexpr double kShapeToleranceMs =
    3.0;  // the 1 ms averages blur each edge by up to a sample, and a width may end between two
constexpr int kPlayTimeoutMs = 120000;

std::vector<double> Main(const std::vector<PlayedSample>& played, size_t count)
{
    std::vector<double> mv;
    for (size_t i = 0; i < count && i < played.size(); ++i)
        mv.push_back(orvo::sim::mainCodeToMillivolts(played[i].main));
    return mv;
}

std::vector<double> Dc(const std::vector<PlayedSample>& played, size_t count)
{
    std::vector<double> mv;
    for (size_t i = 0; i < count && i < played.size(); ++i)
        mv.push_back(orvo::sim::dcCodeToMillivolts(played[i].dc));
    return mv;
}

class RhythmOnDevice : public ConnectedTest {
protected:
    // Plays the strip once from its start; the device's samples of it.
    std::vector<PlayedSample> PlayOnce(const ORVORhyStrip* strip)
    {
        sim().clearSamples();
        ORVORhyPlayOptions options;
        ORVORhyDefaultPlayOptions(&options);
        options.startOutput = 1;
        const int64_t loaded = ORVORhyPlay(strip, &options);
        EXPECT_GT(loaded, 0) << ORVORhyLastError();
        EXPECT_TRUE(sim().waitUntil([&] { return !sim().streaming(); }, kPlayTimeoutMs)) << "the playback never ended";
        return sim().samples();
    }
};

// The ECG model's defaults at 60/min are function 8's beat, sample for sample
// (the device gets whole DAC codes), up to the T wave; the T wave starts and
// ends where the model's does and peaks as high, but as a raised cosine
// that meets the baseline without a slope (the model's half sine ends at
// its steepest).
TEST_F(RhythmOnDevice, SinusAtSixtyIsTheModelsOwnBeat)
{
    ORVOReset();
    const size_t count = 3 * static_cast<size_t>(kStreamRate);
    const std::vector<PlayedSample> model = Play(FUNC_ECG_PQRST, count);
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("sinus"), nullptr, 3.0), ORVORHY_OK);
    const std::vector<double> generated = RenderMain(strip.get(), kStreamRate);
    ASSERT_GE(model.size(), count);
    const ORVORhyBeat beat = BeatsOf(strip.get())[0];
    const double tStart = beat.time + (beat.qrsDurationMs + beat.stDurationMs) / 1000.0;
    const double tEnd = tStart + beat.tDurationMs / 1000.0;
    double modelPeak = 0.0, peak = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = std::fmod(i / kStreamRate, 1.0);
        const double expected = orvo::sim::mainCodeToMillivolts(model[i].main);
        if (t < tStart || t > tEnd) {
            ASSERT_NEAR(expected, generated[i], 1.0 / 6400 + 1e-9) << i;
            continue;
        }
        modelPeak = std::max(modelPeak, expected);
        peak = std::max(peak, generated[i]);
        EXPECT_GE(generated[i], -1e-9) << i;
    }
    EXPECT_NEAR(peak, modelPeak, 1.0 / 6400 + 1e-9);

    // Played as a recording: liborvo's player takes sample floor(rate x t) on
    // a clock that sums 1/40000 s, which mostly runs a hair behind, so a
    // sample may come one stream sample late (and a value on the edge of a
    // DAC code may fall either side of it).
    const std::vector<PlayedSample> played = PlayOnce(strip.get());
    ASSERT_GE(played.size(), count);
    constexpr double kCode = 1.0 / 6400 + 1e-9;
    for (size_t i = 1; i < count; ++i) {
        const double mv = orvo::sim::mainCodeToMillivolts(played[i].main);
        ASSERT_TRUE(std::fabs(mv - generated[i]) <= kCode || std::fabs(mv - generated[i - 1]) <= kCode) << i;
    }
}

struct Case {
    const char* rhythm;
    SettingValues settings;
    double expectedBpm;  // 0: the annotations' rate
    double qrsMs;        // 0: not measured
    double prMs;         // 0: not measured
    int pulsesPerBeat;
    double seconds = 16.0;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.rhythm;
}

// A narrow QRS above 60/min scales with RR^(1/2), the PR interval with RR^(1/4).
double Narrowed(double qrsAt60, double bpm)
{
    return qrsAt60 * std::sqrt(60.0 / bpm);
}

const Case kCases[] = {
    {"sinus", {{"bpm", 72}}, 72, Narrowed(100, 72), 160 * std::pow(60.0 / 72, 0.25), 0},
    {"sinus", {{"bpm", 240}}, 240, Narrowed(100, 240), 0, 0},
    {"afib_coarse", {{"bpm", 110}}, 0, 0, 0, 0},  // f waves leave no flat segment to measure from
    {"flutter", {{"conduction", 2}}, 150, 0, 0, 0},
    {"vt", {{"atrial_bpm", 0}}, 180, 140, 0, 0},
    {"bigeminy", {}, 75, 0, 0, 0, 40.0},  // long enough for its alternating intervals to average out
    {"mobitz_1", {}, 0, Narrowed(100, 75), 0, 0},
    {"lbbb", {}, 75, 140, 160 * std::pow(60.0 / 75, 0.25), 0},
    {"paced_av", {}, 70, 150, 150, 2},
    {"paced_failure_to_capture", {}, 0, 150, 0, 1},
};

class RepresentativeRhythm : public RhythmOnDevice, public ::testing::WithParamInterface<Case> {};

TEST_P(RepresentativeRhythm, DeviceRecordingHoldsEveryBeatAtTheSetRateAndShape)
{
    const Case& c = GetParam();
    const double seconds = c.seconds;
    const ORVORhySettings settings = RhythmSettings(c.rhythm, c.settings);
    const StripPtr strip = RhythmStrip(c.rhythm, c.settings, seconds);
    const auto count = static_cast<size_t>(seconds * kStreamRate);
    const std::vector<PlayedSample> played = PlayOnce(strip.get());
    ASSERT_GE(played.size(), count);
    const std::vector<double> main = Main(played, count);

    const auto annotations = AnnotationsOf(strip.get());
    const std::vector<double> beats = BeatTimes(annotations);
    const Score score = ScoreBeats(beats, DetectQrs(AverageDown(main, kStreamRate, kDetectorRate)), 1.0, seconds - 0.5);
    EXPECT_GE(score.Sensitivity(), 0.99) << score.Describe();
    EXPECT_GE(score.PositivePredictivity(), 0.99) << score.Describe();
    EXPECT_NEAR(score.detectedRate, score.annotatedRate, 1.0);
    if (c.expectedBpm > 0.0) {
        EXPECT_NEAR(score.detectedRate, c.expectedBpm, 1.0);
    }

    if (c.qrsMs > 0.0)
        ExpectShapes(AverageDown(main, kStreamRate, kShapeRate), kShapeRate, beats, 2,
                     std::min<size_t>(8, beats.size() - 2), c.qrsMs, c.prMs, kShapeToleranceMs);

    // Pacing pulses on the DC channel: one per paced wave, of the set size and width.
    const std::vector<double> dc = Dc(played, count);
    int pulses = 0;
    size_t widest = 0, run = 0;
    for (size_t i = 1; i < dc.size(); ++i) {
        run = dc[i] > settings.pacingMv / 2 ? run + 1 : 0;
        widest = std::max(widest, run);
        pulses += run == 1;
    }
    int expected = 0;
    for (const auto& a : annotations)
        expected += a.code == 12 ? c.pulsesPerBeat : a.code == 26 ? 1 : 0;
    EXPECT_EQ(pulses, expected);
    if (expected > 0) {
        EXPECT_NEAR(static_cast<double>(widest), settings.pacingWidthMs / 1000.0 * kStreamRate, 1.0);
        EXPECT_NEAR(*std::max_element(dc.begin(), dc.end()), settings.pacingMv, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Representative, RepresentativeRhythm, ::testing::ValuesIn(kCases));

}  // namespace
