// Every rhythm with beats, generated and run through two QRS detectors of
// different minds (Pan-Tompkins's filtered energy and wqrs's curve length):
// the detections match the emitted beat annotations (sensitivity and
// positive predictivity of at least 99 %), and the rate each detector sees
// is the set rate within 1 beat/min.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "beat_scoring.h"
#include "length_detector.h"
#include "qrs_detector.h"

namespace {

using namespace orvo::test;

struct Case {
    const char* rhythm;
    SettingValues settings;
    double seconds;
    double expectedBpm;  // 0: the rate of the annotations (the pattern sets no single rate)
    // The curve-length detector as well. Not where its published design
    // stops: a 130 ms window that spans most of a cycle above 270/min (the P
    // wave riding the T wave then adds up to the QRS's length), and no
    // T-wave discrimination against a T wave 0.8 of the QRS's size.
    bool byLength = true;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    out << c.rhythm;
    for (const auto& [name, value] : c.settings)
        out << " " << name << "=" << value;
    return out;
}

const Case kCases[] = {
    {"sinus", {{"bpm", 30}}, 120, 30},
    {"sinus", {{"bpm", 60}}, 60, 60},
    {"sinus", {{"bpm", 120}}, 60, 120},
    {"sinus", {{"bpm", 200}}, 60, 200},
    {"sinus", {{"bpm", 250}}, 60, 250},
    {"sinus", {{"bpm", 270}}, 60, 270},
    {"sinus", {{"bpm", 280}, {"qt_correction", 2}}, 60, 280, false},
    {"sinus", {{"bpm", 300}}, 60, 300, false},
    {"sinus", {{"bpm", 300}, {"qt_correction", 2}}, 60, 300, false},
    {"sinus", {{"bpm", 80}, {"t_wave_mv", 0.8}, {"qt_correction", 0}}, 60, 80, false},
    {"sinus_bradycardia", {}, 90, 40},
    {"sinus_tachycardia", {}, 60, 130},
    {"sinus_arrhythmia", {{"respiration_bpm", 15}}, 60, 70},
    {"pac", {}, 60, 0},
    {"svt", {}, 60, 180},
    {"nodal", {}, 60, 50},
    {"afib_coarse", {}, 120, 100},
    {"afib_coarse", {{"bpm", 150}, {"seed", 7}}, 120, 150},
    {"afib_coarse", {{"bpm", 110}, {"seed", 1}}, 120, 110},
    {"afib_coarse", {{"bpm", 110}, {"seed", 2}}, 120, 110},
    {"afib_coarse", {{"bpm", 110}, {"seed", 3}}, 120, 110},
    {"afib_coarse", {{"bpm", 110}, {"seed", 4}}, 120, 110},
    {"afib_coarse", {{"bpm", 110}, {"seed", 5}}, 120, 110},
    {"afib_coarse", {{"bpm", 110}, {"seed", 6}}, 120, 110},
    {"afib_coarse", {{"bpm", 60}, {"seed", 11}}, 120, 60},
    {"afib_coarse", {{"bpm", 80}, {"seed", 12}}, 120, 80},
    {"afib_coarse", {{"bpm", 130}, {"seed", 13}}, 120, 130},
    {"afib_coarse", {{"bpm", 140}, {"seed", 14}}, 120, 140},
    {"afib_coarse", {{"bpm", 110}, {"f_wave_hz", 4}, {"seed", 15}}, 120, 110},
    {"afib_coarse", {{"bpm", 110}, {"f_wave_hz", 9}, {"seed", 16}}, 120, 110},
    {"afib_fine", {}, 120, 100},
    {"flutter", {{"conduction", 2}}, 60, 150},
    {"flutter", {{"conduction", 3}}, 60, 100},
    {"flutter", {{"conduction", 4}}, 60, 75},
    {"pvc_unifocal", {}, 60, 0},
    {"pvc_multifocal", {}, 60, 0},
    {"pvc_r_on_t", {}, 60, 0},
    {"bigeminy", {}, 60, 75},
    {"trigeminy", {}, 60, 75},
    {"couplets", {}, 60, 0},
    {"pvc_runs", {}, 60, 0},
    {"vt", {}, 60, 180},
    {"vt", {{"bpm", 150}, {"atrial_bpm", 0}}, 60, 150},
    {"av_block_1", {}, 60, 70},
    {"mobitz_1", {}, 96, 75.0 * 3 / 4},
    {"mobitz_2", {}, 96, 75.0 * 2 / 3},
    {"av_block_3", {}, 90, 40},
    {"av_block_3", {{"seed", 3}}, 90, 40},
    {"av_block_3", {{"bpm", 35}, {"atrial_bpm", 90}}, 120, 35},
    {"av_block_3", {{"wide_escape", 0}, {"bpm", 50}}, 90, 50},
    {"lbbb", {}, 60, 75},
    {"rbbb", {}, 60, 75},
    {"paced_atrial", {}, 60, 70},
    {"paced_ventricular", {}, 60, 70},
    {"paced_av", {}, 60, 70},
    {"paced_failure_to_capture", {}, 60, 0},
    {"paced_failure_to_sense", {}, 60, 0},
    {"st_elevation", {}, 60, 75},
    {"st_depression", {}, 60, 75},
};

constexpr double kLearningS = 1.0;  // the detector's thresholds settle
constexpr double kTailS = 0.5;

struct Detector {
    const char* name;
    std::vector<double> (*detect)(const std::vector<double>& samples);
};

const Detector kDetectors[] = {{"Pan-Tompkins", DetectQrs}, {"curve length", DetectQrsByLength}};

class RhythmDetection : public ::testing::TestWithParam<Case> {};

TEST_P(RhythmDetection, DetectorsFindEveryAnnotatedBeatAndNothingElseAtTheSetRate)
{
    const Case& c = GetParam();
    const StripPtr strip = RhythmStrip(c.rhythm, c.settings, c.seconds);
    const std::vector<double> reference = BeatTimes(AnnotationsOf(strip.get()));
    ASSERT_GT(reference.size(), 20u);
    const std::vector<double> samples = RenderMain(strip.get(), kDetectorRate);
    for (const Detector& detector : kDetectors) {
        if (detector.detect == DetectQrsByLength && !c.byLength)
            continue;
        SCOPED_TRACE(detector.name);
        const Score score = ScoreBeats(reference, detector.detect(samples), kLearningS, c.seconds - kTailS);
        EXPECT_GE(score.Sensitivity(), 0.99) << score.Describe();
        EXPECT_GE(score.PositivePredictivity(), 0.99) << score.Describe();
        EXPECT_NEAR(score.detectedRate, score.annotatedRate, 1.0);
        if (c.expectedBpm > 0.0) {
            EXPECT_NEAR(score.detectedRate, c.expectedBpm, 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRhythm, RhythmDetection, ::testing::ValuesIn(kCases));

}  // namespace
