// The shape features measured on the generated signal: QRS width and PR
// interval as set, adapted to the rate by the published QT correction and
// the PR power law, and the sequence of PR intervals of a Wenckebach cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "beat_scoring.h"

namespace {

using namespace orvo::test;

constexpr double kRate = 1000.0;      // samples/s the shapes are measured at
constexpr double kToleranceMs = 1.5;  // one sample either way, and rounding

struct Case {
    const char* rhythm;
    SettingValues settings;
    double qrsMs;
    double prMs;  // 0: not measured (no P wave before the QRS, or none visible alone)
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    out << c.rhythm;
    for (const auto& [name, value] : c.settings)
        out << " " << name << "=" << value;
    return out;
}

// PR at a rate: 160 ms at 60/min, scaled by RR^(1/4).
double AdaptedPr(double prAt60, double bpm)
{
    return prAt60 * std::pow(60.0 / bpm, 0.25);
}

const Case kCases[] = {
    {"sinus", {{"bpm", 60}}, 100, 160},
    {"sinus", {{"bpm", 150}}, 100, AdaptedPr(160, 150)},
    {"sinus", {{"bpm", 30}}, 100, AdaptedPr(160, 30)},
    {"sinus", {{"bpm", 300}, {"p_wave_mv", 0}}, 100, 0},  // with P waves the next P lies on the ST segment
    {"sinus", {{"bpm", 120}, {"pr_adaptation", 0}}, 100, 160},
    {"sinus", {{"bpm", 90}, {"qrs_duration_ms", 60}, {"pr_interval_ms", 120}}, 60, AdaptedPr(120, 90)},
    {"av_block_1", {}, 100, AdaptedPr(300, 70)},
    {"lbbb", {}, 140, AdaptedPr(160, 75)},
    {"rbbb", {}, 130, AdaptedPr(160, 75)},
    {"vt", {{"atrial_bpm", 0}}, 140, 0},
    {"paced_ventricular", {}, 150, 0},
    {"paced_av", {}, 150, 150},
    {"st_elevation", {}, 100, AdaptedPr(160, 75)},
    {"av_block_3", {{"atrial_bpm", 0}}, 140, 0},
};

class RhythmShape : public ::testing::TestWithParam<Case> {};

TEST_P(RhythmShape, QrsWidthAndPrMeasuredOnTheSignalAreTheSetOnes)
{
    const Case& c = GetParam();
    const StripPtr strip = RhythmStrip(c.rhythm, c.settings, 12.0);
    const std::vector<double> samples = RenderMain(strip.get(), kRate);
    const std::vector<double> beats = BeatTimes(AnnotationsOf(strip.get()));
    ASSERT_GE(beats.size(), 5u);
    // The first and last beats may be cut by the strip's ends.
    ExpectShapes(samples, kRate, beats, 1, beats.size() - 1, c.qrsMs, c.prMs, kToleranceMs);
}

INSTANTIATE_TEST_SUITE_P(SetShapes, RhythmShape, ::testing::ValuesIn(kCases));

// Mobitz I at 75/min, 4:3: the PR of the conducted beats of each cycle grows
// by 100 ms, then 50 ms; the fourth P wave is blocked.
TEST(WenckebachCycle, PrLengthensByShrinkingStepsUntilABeatDrops)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("mobitz_1"), nullptr, 16.0), ORVORHY_OK);
    const std::vector<double> samples = RenderMain(strip.get(), kRate);
    const std::vector<double> beats = BeatTimes(AnnotationsOf(strip.get()));
    const double pr0 = AdaptedPr(200, 75);
    const double expected[] = {pr0, pr0 + 100, pr0 + 150};
    const double pp = 0.8;  // the sinus P waves keep their rate
    ASSERT_GE(beats.size(), 13u);
    for (size_t i = 3; i < 12; ++i) {  // the first P wave starts with the strip
        SCOPED_TRACE("beat " + std::to_string(i));
        const Shape shape = MeasureShape(samples, kRate, beats[i]);
        EXPECT_NEAR(shape.Pr() * 1000.0, expected[i % 3], kToleranceMs);
        if (i % 3 == 0) {
            // One P wave is blocked: two P-P intervals lie between this P wave and the last one's.
            const Shape before = MeasureShape(samples, kRate, beats[i - 1]);
            EXPECT_NEAR(shape.pOnset - before.pOnset, 2 * pp, 0.002);
        }
    }
}

}  // namespace
