// What each rhythm annotates: its WFDB rhythm label, the pattern of beat
// codes (and pacing pulses that capture nothing), the ventricular
// fibrillation markers, and the irregularity of atrial fibrillation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "beat_scoring.h"

namespace {

using namespace orvo::test;

struct Case {
    const char* rhythm;
    const char* label;    // the rhythm label at the start
    const char* pattern;  // mnemonics of beats and ^, repeating from the first ("" : no beats at all)
};

const Case kCases[] = {
    {"sinus", "(N", "N"},
    {"sinus_bradycardia", "(SBR", "N"},
    {"sinus_tachycardia", "(N", "N"},
    {"sinus_arrhythmia", "(N", "N"},
    {"pac", "(N", "NNNNNA"},
    {"svt", "(SVTA", "N"},
    {"nodal", "(NOD", "j"},
    {"afib_coarse", "(AFIB", "N"},
    {"afib_fine", "(AFIB", "N"},
    {"flutter", "(AFL", "N"},
    {"pvc_unifocal", "(N", "NNNNNV"},
    {"pvc_multifocal", "(N", "NNNNNV"},
    {"pvc_r_on_t", "(N", "NNNNNr"},
    {"bigeminy", "(B", "NV"},
    {"trigeminy", "(T", "NNV"},
    {"couplets", "(N", "NNNNNNNVV"},
    {"pvc_runs", "(N", "NNNNNNNNNVVVVV"},
    {"vt", "(VT", "V"},
    {"vf_coarse", "(VF", ""},
    {"vf_fine", "(VF", ""},
    {"asystole", "(ASYS", ""},
    {"av_block_1", "(BI", "N"},
    {"mobitz_1", "(BII", "N"},
    {"mobitz_2", "(BII", "N"},
    {"av_block_3", "(BIII", "E"},
    {"lbbb", "(N", "L"},
    {"rbbb", "(N", "R"},
    {"paced_atrial", "(P", "/"},
    {"paced_ventricular", "(P", "/"},
    {"paced_av", "(P", "/"},
    {"paced_failure_to_capture", "(P", "//^"},
    {"st_elevation", "(N", "N"},
    {"st_depression", "(N", "N"},
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.rhythm;
}

std::string Mnemonics(const std::vector<ORVORecAnnotation>& annotations)
{
    std::string codes;
    for (const auto& a : annotations)
        if (a.isBeat || a.code == 26)
            codes += ORVORecAnnotationCodeName(a.code);
    return codes;
}

// The annotations that are no beats: time, mnemonic and text.
std::vector<std::pair<double, std::string>> Marks(const ORVORhyStrip* strip)
{
    std::vector<std::pair<double, std::string>> marks;
    for (const auto& a : AnnotationsOf(strip))
        if (!a.isBeat)
            marks.emplace_back(a.onset, std::string(ORVORecAnnotationCodeName(a.code)) + a.text);
    return marks;
}

class RhythmAnnotations : public ::testing::TestWithParam<Case> {};

TEST_P(RhythmAnnotations, LabelAndBeatCodesFollowTheRhythm)
{
    const Case& c = GetParam();
    StripPtr strip(ORVORhyStripCreate());
    const int rhythm = ORVORhyFindRhythm(c.rhythm);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), rhythm, nullptr, 30.0), ORVORHY_OK) << ORVORhyLastError();
    const auto annotations = AnnotationsOf(strip.get());
    ASSERT_FALSE(annotations.empty());
    EXPECT_EQ(annotations[0].onset, 0.0);
    EXPECT_EQ(annotations[0].code, 28);
    EXPECT_STREQ(annotations[0].text, c.label);
    EXPECT_STREQ(ORVORhyRhythmLabel(rhythm), c.label);
    for (size_t i = 1; i < annotations.size(); ++i)
        EXPECT_LE(annotations[i - 1].onset, annotations[i].onset);

    const std::string codes = Mnemonics(annotations);
    const std::string pattern = c.pattern;
    if (pattern.empty()) {
        EXPECT_EQ(codes, "");
        return;
    }
    ASSERT_GE(codes.size(), 2 * pattern.size()) << codes;
    for (size_t i = 0; i < codes.size(); ++i)
        ASSERT_EQ(codes[i], pattern[i % pattern.size()]) << codes;
}

INSTANTIATE_TEST_SUITE_P(EveryRhythm, RhythmAnnotations, ::testing::ValuesIn(kCases));

TEST(VentricularFibrillation, EpisodeIsBracketedAndTheNextRhythmRestarts)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("sinus"), nullptr, 5.0), ORVORHY_OK);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("vf_coarse"), nullptr, 5.0), ORVORHY_OK);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("sinus"), nullptr, 5.0), ORVORHY_OK);
    const std::vector<std::pair<double, std::string>> marks = Marks(strip.get());
    const std::vector<std::pair<double, std::string>> expected = {
        {0.0, "+(N"}, {5.0, "+(VF"}, {5.0, "["}, {10.0, "]"}, {10.0, "+(N"}};
    EXPECT_EQ(marks, expected);
    for (double t : BeatTimes(AnnotationsOf(strip.get())))
        EXPECT_TRUE(t < 5.0 || t >= 10.0) << t;

    // Coarse fibrillation: about 1 mV peak-to-peak at 4..6 Hz.
    const std::vector<double> samples = RenderMain(strip.get(), 1000.0);
    const auto [low, high] = std::minmax_element(samples.begin() + 5200, samples.begin() + 9800);
    EXPECT_GT(*high - *low, 0.6);
    EXPECT_LE(*high - *low, 1.0 + 1e-9);
    int crossings = 0;
    for (size_t i = 5201; i < 9800; ++i)
        crossings += (samples[i - 1] < 0.0) != (samples[i] < 0.0);
    EXPECT_GT(crossings / 2 / 4.6, 4.0);
    EXPECT_LT(crossings / 2 / 4.6, 6.0);
}

// A fibrillation that ends the strip is closed at the strip's end.
TEST(VentricularFibrillation, EpisodeThatEndsTheStripIsClosedAtItsEnd)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("sinus"), nullptr, 5.0), ORVORHY_OK);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("vf_fine"), nullptr, 5.0), ORVORHY_OK);
    const std::vector<std::pair<double, std::string>> marks = Marks(strip.get());
    const std::vector<std::pair<double, std::string>> expected = {{0.0, "+(N"}, {5.0, "+(VF"}, {5.0, "["}, {10.0, "]"}};
    EXPECT_EQ(marks, expected);
}

// Third-degree block at its defaults: P waves and QRS complexes go their own
// ways. The rates are in no whole ratio, and the P wave before each QRS
// sits at an interval that wanders through the atrial cycle (a conducted
// rhythm would hold it fixed).
TEST(CompleteBlock, PWavesDriftThroughTheEscapeRhythm)
{
    const ORVORhySettings settings = RhythmSettings("av_block_3", {});
    const double ratio = settings.atrialBpm / settings.bpm;
    EXPECT_GT(std::fabs(ratio - std::round(ratio)), 0.1) << ratio;

    // Without the escape complexes (amplitude 0) the signal is the P waves alone.
    const StripPtr strip = RhythmStrip("av_block_3", {{"amplitude_mv", 0}}, 60.0);
    constexpr double kRate = 1000.0;
    const std::vector<double> p = RenderMain(strip.get(), kRate);
    std::vector<double> pOnsets;
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i - 1] <= 1e-9 && p[i] > 1e-9)
            pOnsets.push_back((i - 1) / kRate);
    const double cycle = 60.0 / settings.atrialBpm;
    ASSERT_NEAR(static_cast<double>(pOnsets.size()), 60.0 / cycle, 1.0);
    std::vector<double> before;  // from the last P onset to each QRS onset
    for (const ORVORhyBeat& beat : BeatsOf(strip.get())) {
        const auto next = std::lower_bound(pOnsets.begin(), pOnsets.end(), beat.time);
        if (next != pOnsets.begin())
            before.push_back(beat.time - *(next - 1));
    }
    ASSERT_GE(before.size(), 30u);
    const auto [shortest, longest] = std::minmax_element(before.begin(), before.end());
    EXPECT_GT(*longest - *shortest, 0.75 * cycle);
}

// Cohen's model: RR = refractory period + an exponential wait, so the
// intervals are irregular (coefficient of variation well above sinus
// rhythm's) and never shorter than the refractory period.
TEST(AtrialFibrillation, IntervalsAreIrregularAboveTheRefractoryPeriod)
{
    StripPtr strip(ORVORhyStripCreate());
    ORVORhySettings settings;
    ASSERT_EQ(ORVORhyDefaultSettings(ORVORhyFindRhythm("afib_coarse"), &settings), ORVORHY_OK);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("afib_coarse"), &settings, 300.0), ORVORHY_OK);
    const std::vector<double> beats = BeatTimes(AnnotationsOf(strip.get()));
    std::vector<double> rr;
    for (size_t i = 1; i < beats.size(); ++i)
        rr.push_back(beats[i] - beats[i - 1]);
    const double mean = std::accumulate(rr.begin(), rr.end(), 0.0) / rr.size();
    double variance = 0.0;
    for (double x : rr)
        variance += (x - mean) * (x - mean);
    const double cv = std::sqrt(variance / rr.size()) / mean;
    EXPECT_NEAR(mean, 60.0 / settings.bpm, 1e-9) << "the step's mean rate is the set one";
    EXPECT_GT(cv, 0.15);
    const double refractory = 60.0 / settings.bpm - 1.0 / settings.fWaveHz;
    EXPECT_GE(*std::min_element(rr.begin(), rr.end()), refractory - 1e-9);

    // Another seed, other intervals.
    settings.seed = 2;
    StripPtr other(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(other.get(), ORVORhyFindRhythm("afib_coarse"), &settings, 300.0), ORVORHY_OK);
    EXPECT_NE(BeatTimes(AnnotationsOf(other.get())), beats);
}

// Failure to sense: the pacemaker fires at its own rate over the sinus
// rhythm; pulses in the refractory period capture nothing, the others make
// paced beats, and sinus beats in a paced beat's refractory period do not
// conduct.
TEST(FailureToSense, PulsesCaptureOnlyOutsideTheRefractoryPeriod)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), ORVORhyFindRhythm("paced_failure_to_sense"), nullptr, 60.0), ORVORHY_OK);
    const std::string codes = Mnemonics(AnnotationsOf(strip.get()));
    for (char c : std::string("N/^"))
        EXPECT_NE(codes.find(c), std::string::npos) << c << " in " << codes;
    const std::vector<double> beats = BeatTimes(AnnotationsOf(strip.get()));
    for (size_t i = 1; i < beats.size(); ++i)
        EXPECT_GT(beats[i] - beats[i - 1], 0.25) << beats[i];
}

}  // namespace
