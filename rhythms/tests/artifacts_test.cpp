// Artifacts over a rhythm: their size and frequency measured on the signal,
// the signal-quality annotations, the beats a lead-off hides, and a detector
// that still finds every beat under moderate muscle noise, wander and mains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "beat_scoring.h"
#include "qrs_detector.h"

namespace {

using namespace orvo::test;

// Samples per second. At this rate a sample index is a time in milliseconds, which the index
// ranges below rely on.
constexpr double kRate = 1000.0;

// Failures are EXPECTs, so a case that cannot build its strip still reports and goes on.
StripPtr SinusWith(int kind, double amplitude, double frequency, double start, double seconds, double length = 20.0)
{
    StripPtr strip(ORVORhyStripCreate());
    EXPECT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("sinus"), nullptr, length), ORVORHY_OK);
    const ORVORhyArtifact artifact{kind, start, seconds, amplitude, frequency};
    EXPECT_EQ(ORVORhyAddArtifact(strip.get(), &artifact), ORVORHY_OK) << ORVORhyLastError();
    return strip;
}

// The artifact alone: the strip with it less the strip without.
std::vector<double> ArtifactAlone(const ORVORhyStrip* with)
{
    // Same rhythm and length with default settings and no artifact. The subtraction leaves only
    // the artifact as long as both renders match elsewhere.
    StripPtr clean(ORVORhyStripCreate());
    EXPECT_EQ(ORVORhyAppendRhythm(clean.get(), ORVORhyFindRhythm("sinus"), nullptr, ORVORhyStripDuration(with)),
              ORVORHY_OK);
    std::vector<double> a = RenderMain(with, kRate);
    const std::vector<double> b = RenderMain(clean.get(), kRate);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] -= b[i];
    return a;
}

TEST(Artifacts, SizeAndFrequencyAreTheSetOnes)
{
    const struct {
        int kind;
        double amplitude;
        double frequency;
    } cases[] = {
        {ORVORHY_ARTIFACT_MUSCLE, 0.1, 0.0},
        {ORVORHY_ARTIFACT_BASELINE_WANDER, 2.0, 0.3},
        {ORVORHY_ARTIFACT_MAINS, 0.2, 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ORVORhyArtifactName(c.kind));
        const StripPtr strip = SinusWith(c.kind, c.amplitude, c.frequency, 0.0, 20.0);
        const std::vector<double> x = ArtifactAlone(strip.get());
        double power = 0.0;
        for (double v : x)
            power += v * v;
        const double rms = std::sqrt(power / x.size());
        const auto [low, high] = std::minmax_element(x.begin(), x.end());
        int crossings = 0;
        for (size_t i = 1; i < x.size(); ++i)
            crossings += (x[i - 1] < 0.0) != (x[i] < 0.0);
        // Each cycle crosses zero twice over 20 s. For example, 60 Hz mains gives about 2400
        // crossings, and 2400 / 2 / 20 = 60.
        const double frequency = crossings / 2.0 / 20.0;
        if (c.kind == ORVORHY_ARTIFACT_MUSCLE) {
            // For muscle noise the amplitude is an RMS value.
            EXPECT_NEAR(rms, c.amplitude, 0.001);
            EXPECT_GT(frequency, 20.0);  // band-limited to 20..150 Hz
            EXPECT_LT(frequency, 150.0);
        } else {
            // For the periodic kinds the amplitude is a peak-to-peak value.
            EXPECT_LE(*high - *low, c.amplitude + 1e-9) << "peak-to-peak";
            EXPECT_GT(*high - *low, (c.kind == ORVORHY_ARTIFACT_MAINS ? 0.99 : 0.6) * c.amplitude);
            // The tolerance is 5% plus 0.05 Hz: plus or minus 3.05 Hz at 60 Hz and 0.065 Hz at 0.3
            // Hz.
            EXPECT_NEAR(frequency, c.frequency, 0.05 * c.frequency + 0.05);
        }
    }
}

TEST(Artifacts, ElectrodeMotionSwingsTheBaselineAndSettles)
{
    const StripPtr strip = SinusWith(ORVORHY_ARTIFACT_ELECTRODE_MOTION, 1.0, 0.0, 2.0, 10.0);
    const std::vector<double> x = ArtifactAlone(strip.get());
    // Samples 2000..12000 span the artifact, 2 s to 12 s.
    const auto [low, high] = std::minmax_element(x.begin() + 2000, x.begin() + 12000);
    EXPECT_GT(*high - *low, 0.5);
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(x[i], 0.0) << "before it starts";
    // Sample 19999 is the last of the 20 s strip, 8 s after the artifact ends.
    EXPECT_LT(std::fabs(x[19999]), 0.05) << "settled seconds after it ends";
}

TEST(Artifacts, QualityIsAnnotatedAndLeadOffHidesTheBeats)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("paced_ventricular"), nullptr, 20.0), ORVORHY_OK);
    const ORVORhyArtifact muscle{ORVORHY_ARTIFACT_MUSCLE, 2.0, 10.0, 0.05, 0.0};
    const ORVORhyArtifact leadOff{ORVORHY_ARTIFACT_LEAD_OFF, 5.0, 3.0, 0.0, 0.0};
    ASSERT_EQ(ORVORhyAddArtifact(strip.get(), &muscle), ORVORHY_OK);
    ASSERT_EQ(ORVORhyAddArtifact(strip.get(), &leadOff), ORVORHY_OK);
    std::vector<std::tuple<double, int, std::string>> quality;
    for (const auto& a : AnnotationsOf(strip.get())) {
        // Code 14 marks a signal-quality change. Its subtype is 1 for noisy, -1 for unreadable and
        // 0 for clean, and its text names the artifact.
        if (a.code == 14)
            quality.emplace_back(a.onset, a.subtype, a.text);
        if (a.isBeat) {
            EXPECT_TRUE(a.onset < 5.0 || a.onset >= 8.0) << "a beat under the lead-off at " << a.onset;
        }
    }
    const std::vector<std::tuple<double, int, std::string>> expected = {
        {2.0, 1, "muscle"}, {5.0, -1, "lead_off"}, {8.0, 1, "muscle"}, {12.0, 0, ""}};
    EXPECT_EQ(quality, expected);
    const std::vector<double> main = RenderMain(strip.get(), kRate);
    const std::vector<double> dc = RenderDc(strip.get(), kRate);
    // Under lead-off both the ECG and the DC channel are exactly zero, from 5 s to 8 s.
    for (size_t i = 5000; i < 8000; ++i) {
        ASSERT_EQ(main[i], 0.0) << i;
        ASSERT_EQ(dc[i], 0.0) << i;
    }
    // The DC channel exceeds 4 mV before 5 s, so pacing pulses are still drawn outside the
    // lead-off.
    EXPECT_GT(*std::max_element(dc.begin(), dc.begin() + 5000), 4.0) << "pacing pulses elsewhere";
}

TEST(Artifacts, DetectorStillFindsEveryBeatUnderModerateArtifacts)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("sinus"), nullptr, 60.0), ORVORHY_OK);
    const ORVORhyArtifact artifacts[] = {
        {ORVORHY_ARTIFACT_MUSCLE, 5.0, 15.0, 0.05, 0.0},
        {ORVORHY_ARTIFACT_BASELINE_WANDER, 20.0, 20.0, 1.0, 0.3},
        {ORVORHY_ARTIFACT_MAINS, 40.0, 15.0, 0.2, 50.0},
    };
    for (const auto& a : artifacts)
        ASSERT_EQ(ORVORhyAddArtifact(strip.get(), &a), ORVORHY_OK);
    // Beats are scored only from 1 s to 59.5 s of the 60 s strip.
    const Score score =
        ScoreBeats(BeatTimes(AnnotationsOf(strip.get())), DetectQrs(RenderMain(strip.get(), kDetectorRate)), 1.0, 59.5);
    EXPECT_GE(score.Sensitivity(), 0.99) << score.Describe();
    EXPECT_GE(score.PositivePredictivity(), 0.99) << score.Describe();
}

TEST(Artifacts, RefusesOnesOutsideTheStripOrTheirRange)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("sinus"), nullptr, 10.0), ORVORHY_OK);
    const ORVORhyArtifact bad[] = {
        {ORVORHY_ARTIFACT_MUSCLE, 8.0, 3.0, 0.1, 0.0},   // past the end
        {ORVORHY_ARTIFACT_MUSCLE, 0.0, 1.0, 6.0, 0.0},   // too large
        {ORVORHY_ARTIFACT_MAINS, 0.0, 1.0, 0.1, 100.0},  // not a mains frequency
        {ORVORHY_ARTIFACT_BASELINE_WANDER, 0.0, 1.0, 0.1, 5.0}, {7, 0.0, 1.0, 0.1, 0.0},
    };
    for (const auto& a : bad)
        EXPECT_EQ(ORVORhyAddArtifact(strip.get(), &a), ORVORHY_E_RANGE) << a.kind;
    EXPECT_EQ(ORVORhyFindArtifact("lead_off"), ORVORHY_ARTIFACT_LEAD_OFF);
    // An unknown name returns ORVORHY_E_ARGUMENT instead of a kind.
    EXPECT_EQ(ORVORhyFindArtifact("noise"), ORVORHY_E_ARGUMENT);
}

}  // namespace
