// The shape features measured on the generated signal: QRS width and PR
// interval as set, adapted to the rate (the PR power law, a narrow QRS after
// ECGSYN), QT after Bazett and Fridericia, P, QRS and T apart up to 300/min,
// T waves that start and end without a slope, f waves without QRS-like
// slopes, and the sequence of PR intervals of a Wenckebach cycle.
#include <gtest/gtest.h>

#include <algorithm>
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

// A narrow QRS above 60/min: scaled by RR^(1/2).
double AdaptedQrs(double qrsAt60, double bpm)
{
    return qrsAt60 * std::sqrt(std::min(1.0, 60.0 / bpm));
}

const Case kCases[] = {
    {"sinus", {{"bpm", 60}}, 100, 160},
    {"sinus", {{"bpm", 150}}, AdaptedQrs(100, 150), AdaptedPr(160, 150)},
    {"sinus", {{"bpm", 30}}, 100, AdaptedPr(160, 30)},
    {"sinus", {{"bpm", 300}, {"p_wave_mv", 0}}, AdaptedQrs(100, 300), 0},
    {"sinus", {{"bpm", 120}, {"pr_adaptation", 0}}, 100, 160},
    {"sinus", {{"bpm", 90}, {"qrs_duration_ms", 60}, {"pr_interval_ms", 120}}, AdaptedQrs(60, 90), AdaptedPr(120, 90)},
    {"av_block_1", {}, AdaptedQrs(100, 70), AdaptedPr(300, 70)},
    {"lbbb", {}, 140, AdaptedPr(160, 75)},
    {"rbbb", {}, 130, AdaptedPr(160, 75)},
    {"vt", {{"atrial_bpm", 0}}, 140, 0},
    {"paced_ventricular", {}, 150, 0},
    {"paced_av", {}, 150, 150},
    {"st_elevation", {}, AdaptedQrs(100, 75), AdaptedPr(160, 75)},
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

// Up to 300/min each QRS ends in an ST segment before the next P wave
// starts (at 300/min PR 107 ms and a 100 ms QRS would not fit a 200 ms cycle).
TEST(FastRates, QrsEndsInAnStSegmentBeforeTheNextPWave)
{
    constexpr double kFineRate = 10000.0;  // the beats fall between the milliseconds
    for (double bpm : {200.0, 250.0, 270.0, 300.0}) {
        SCOPED_TRACE(std::to_string(bpm) + "/min");
        const StripPtr strip = RhythmStrip("sinus", {{"bpm", bpm}}, 4.0);
        const std::vector<double> samples = RenderMain(strip.get(), kFineRate);
        const std::vector<ORVORhyBeat> beats = BeatsOf(strip.get());
        ASSERT_GE(beats.size(), 10u);
        for (size_t i = 2; i + 2 < beats.size(); ++i) {
            const Shape shape = MeasureShape(samples, kFineRate, beats[i].fiducial);
            ASSERT_GE(shape.jPoint, 0.0) << "no ST segment after the QRS at " << beats[i].fiducial;
            EXPECT_NEAR(shape.QrsWidth() * 1000.0, AdaptedQrs(100, bpm), 0.2);
            const double nextP = beats[i + 1].time - beats[i + 1].prIntervalMs / 1000.0;
            EXPECT_GT(nextP, shape.jPoint + 0.005);
        }
    }
}

// QT, from the QRS onset to the T wave's return to the baseline, measured
// on the signal at 10000 samples/s: Bazett's or Fridericia's correction of
// the 350 ms at 60/min within 0.5 ms (no P waves, which would ride the T
// wave at high rates).
TEST(QtCorrection, QtOnTheSignalIsBazettsOrFridericias)
{
    constexpr double kFineRate = 10000.0;
    for (int correction : {1, 2}) {
        for (double bpm : {40.0, 60.0, 90.0, 120.0, 150.0, 200.0}) {
            SCOPED_TRACE(std::to_string(bpm) + "/min, correction " + std::to_string(correction));
            const StripPtr strip =
                RhythmStrip("sinus", {{"bpm", bpm}, {"qt_correction", correction}, {"p_wave_mv", 0}}, 5.0);
            const std::vector<double> samples = RenderMain(strip.get(), kFineRate);
            const double rr = 60.0 / bpm;
            const double qt = std::min(0.9 * rr, 0.350 * (correction == 1 ? std::sqrt(rr) : std::cbrt(rr)));
            const std::vector<ORVORhyBeat> beats = BeatsOf(strip.get());
            for (size_t i = 1; i + 1 < beats.size(); ++i) {
                const Shape shape = MeasureShape(samples, kFineRate, beats[i].fiducial);
                ASSERT_GE(shape.tEnd, 0.0);
                EXPECT_NEAR((shape.tEnd - shape.qrsOnset) * 1000.0, qt * 1000.0, 0.5);
            }
        }
    }
}

// The T wave leaves the ST segment and meets the baseline without a slope:
// over its first and last 0.1 ms it moves by less than 2 % of what it moves
// in its steepest 0.1 ms (a T wave that ended at its steepest made a corner
// detectors took for a QRS where an f wave fell into it).
TEST(TWave, StartsAndEndsWithoutASlope)
{
    constexpr double kFineRate = 10000.0;
    constexpr size_t kStep = 1;  // a sample: 0.1 ms
    for (const SettingValues& values : {SettingValues{{"bpm", 60}}, SettingValues{{"bpm", 150}, {"st_mv", 0.1}},
                                        SettingValues{{"bpm", 90}, {"t_wave_mv", -0.3}}}) {
        const StripPtr strip = RhythmStrip("sinus", values, 3.0);
        const std::vector<double> x = RenderMain(strip.get(), kFineRate);
        const ORVORhyBeat beat = BeatsOf(strip.get())[1];
        const double tStart = beat.time + (beat.qrsDurationMs + beat.stDurationMs) / 1000.0;
        const auto first = static_cast<size_t>(std::ceil(tStart * kFineRate));
        const auto last = static_cast<size_t>(std::floor((tStart + beat.tDurationMs / 1000.0) * kFineRate));
        double steepest = 0.0;
        for (size_t i = first; i + kStep <= last; ++i)
            steepest = std::max(steepest, std::fabs(x[i + kStep] - x[i]));
        EXPECT_LT(std::fabs(x[first + kStep] - x[first]), 0.02 * steepest);
        EXPECT_LT(std::fabs(x[last] - x[last - kStep]), 0.02 * steepest);
    }
}

// Coarse atrial fibrillation's f waves stay clear of QRS-like slopes: their
// steepest change in 10 ms is under half the QRS's at the same rate.
TEST(FWaves, StayClearOfQrsLikeSlopes)
{
    const auto steepest = [](const std::vector<double>& x) {
        constexpr size_t kSpan = 10;  // ms at 1000 samples/s
        double largest = 0.0;
        for (size_t i = 0; i + kSpan < x.size(); ++i)
            largest = std::max(largest, std::fabs(x[i + kSpan] - x[i]));
        return largest;
    };
    for (double seed : {1.0, 2.0, 3.0}) {
        for (double bpm : {60.0, 100.0, 150.0}) {
            const StripPtr strip = RhythmStrip("afib_coarse", {{"bpm", bpm}, {"seed", seed}}, 20.0);
            const std::vector<double> withBeats = RenderMain(strip.get(), kRate);
            while (ORVORhyBeatCount(strip.get()) > 0)
                ASSERT_EQ(ORVORhyRemoveBeat(strip.get(), 0), ORVORHY_OK);
            const std::vector<double> fWaves = RenderMain(strip.get(), kRate);
            const StripPtr sinus = RhythmStrip("sinus", {{"bpm", bpm}}, 5.0);
            EXPECT_LT(steepest(fWaves), 0.5 * steepest(RenderMain(sinus.get(), kRate))) << bpm << "/min, seed " << seed;
            EXPECT_GT(steepest(withBeats), steepest(fWaves));
        }
    }
}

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
