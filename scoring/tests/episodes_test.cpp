// Episodes from rhythm changes and VF marks, and their comparison episode by
// episode and by duration, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "scoring/episodes.h"
#include "scoring/summary.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

using score::Interval;
using score::Nanos;

// Every time here is in nanoseconds.
constexpr Nanos kSecond = score::kNanosPerSecond;

// An open episode ends at kOpenEnd and is shown as -1, so the expected pairs can name it.
std::vector<std::pair<double, double>> Seconds(const std::vector<Interval>& intervals)
{
    std::vector<std::pair<double, double>> seconds;
    for (const auto& i : intervals)
        seconds.emplace_back(score::ToSeconds(i.start), i.end == score::kOpenEnd ? -1.0 : score::ToSeconds(i.end));
    return seconds;
}

std::vector<Interval> Intervals(std::initializer_list<std::pair<double, double>> seconds)
{
    std::vector<Interval> intervals;
    for (const auto& [start, end] : seconds)
        intervals.push_back(Interval{static_cast<Nanos>(start * 1e9), static_cast<Nanos>(end * 1e9)});
    return intervals;
}

using Pairs = std::vector<std::pair<double, double>>;

TEST(Episodes, AtrialFibrillationRunsFromItsLabelToAnotherRhythm)
{
    // The repeated (AFIB at 15 s neither splits nor restarts the episode. (AFL at 40 s ends AF
    // like any other rhythm, and the last (AFIB has no end.
    const auto record = AnnotationsOf("0 (N, 10 (AFIB, 15 (AFIB, 20 (N, 30 (AFIB, 40 (AFL, 50 (AFIB");
    EXPECT_EQ(Seconds(score::AfEpisodes(record)), (Pairs{{10, 20}, {30, 40}, {50, -1}}));
}

TEST(Episodes, VfMarksPairUpAndStrayMarksAreIgnored)
{
    // The ] at 1 s and 5 s close nothing, and the [ at 3 s falls inside an open episode, so only
    // 2→4 s and an open 6 s episode remain.
    const auto record = AnnotationsOf("1 ], 2 [, 3 [, 4 ], 5 ], 6 [");
    EXPECT_EQ(Seconds(score::VfEpisodes(record)), (Pairs{{2, 4}, {6, -1}}));
}

TEST(Episodes, VentricularEpisodesJoinVfMarksAndTachycardiaLabels)
{
    // VT from 10 s and VFL from 20 s run to (N at 30 s, and the VF mark from 25 to 35 s overlaps
    // them, so together they form 10→35 s. The annotations are written out of time order here.
    const auto record = AnnotationsOf("0 (N, 10 (VT, 20 (VFL, 30 (N, 25 [, 35 ], 40 (VF, 45 (N, 50 (VT, 60 (N");
    EXPECT_EQ(Seconds(score::VfVtEpisodes(record)), (Pairs{{10, 35}, {40, 45}, {50, 60}}));
}

TEST(Episodes, ComparedEpisodeByEpisodeAndByDuration)
{
    const auto reference = Intervals({{10, 20}, {30, 40}, {50, 60}});
    const auto test = Intervals({{15, 35}, {70, 80}, {90, 91}});
    // Reference durations add to 10+10+10 = 30 s and test durations to 20+10+1 = 31 s. Only 15→35
    // s meets the reference, overlapping it for 15→20 and 30→35 s. 50→60 s is never detected, and
    // 70→80 and 90→91 s are never confirmed.
    const score::EpisodeComparison c = score::CompareEpisodes(reference, test);
    EXPECT_EQ(c.referenceEpisodes, 3);
    EXPECT_EQ(c.testEpisodes, 3);
    EXPECT_EQ(c.detectedReferenceEpisodes, 2);  // 10-20 and 30-40 meet 15-35
    EXPECT_EQ(c.confirmedTestEpisodes, 1);      // 15-35
    EXPECT_EQ(c.referenceDuration, 30 * kSecond);
    EXPECT_EQ(c.testDuration, 31 * kSecond);
    EXPECT_EQ(c.overlap, 10 * kSecond);  // 15-20 and 30-35
}

TEST(Episodes, EpisodesThatOnlyTouchDoNotOverlap)
{
    // The two episodes share only the instant at 20 s, which gives zero overlap and no match.
    const score::EpisodeComparison c = score::CompareEpisodes(Intervals({{10, 20}}), Intervals({{20, 30}}));
    EXPECT_EQ(c.detectedReferenceEpisodes, 0);
    EXPECT_EQ(c.confirmedTestEpisodes, 0);
    EXPECT_EQ(c.overlap, 0);
}

TEST(Episodes, ScoredWithinTheTestPeriodWhenBothFilesMarkRhythms)
{
    const auto reference = AnnotationsOf("1 N, 2 (N, 10 (AFIB, 30 (N, 50 [, 60 ], 90 N");
    const auto test = AnnotationsOf("1 N, 5 (AFIB, 20 (N, 55 (VT, 70 (N, 90 N");
    // The period is 8 to 90 s. Reference AF runs 10→30 s (20 s). Test AF runs 5→20 s and is cut to
    // 8→20 s (12 s), so the overlap is 10→20 s (10 s). Ventricular: the reference VF runs 50→60 s
    // and the test VT runs 55→70 s, overlapping for 55→60 s.
    const score::Comparison c = score::Compare(reference, test, SettingsOf(8, 90));
    ASSERT_TRUE(c.af.has_value());
    EXPECT_EQ(c.af->referenceDuration, 20 * kSecond);  // 10-30
    EXPECT_EQ(c.af->testDuration, 12 * kSecond);       // 5-20 cut to 8-20
    EXPECT_EQ(c.af->overlap, 10 * kSecond);
    ASSERT_TRUE(c.vfvt.has_value());
    EXPECT_EQ(c.vfvt->referenceDuration, 10 * kSecond);
    EXPECT_EQ(c.vfvt->testDuration, 15 * kSecond);
    EXPECT_EQ(c.vfvt->overlap, 5 * kSecond);
    const ORVOScoreSummary s = score::Summarize(c);
    // Duration sensitivity is overlap over reference duration, 10/20 = 0.5, and positive
    // predictivity is 10/12. The single ventricular episode on each side meets the other, giving
    // 1.0 and 1.0.
    EXPECT_DOUBLE_EQ(s.af.durationSensitivity, 0.5);
    EXPECT_DOUBLE_EQ(s.af.durationPositivePredictivity, 10.0 / 12.0);
    EXPECT_DOUBLE_EQ(s.vfvt.sensitivity, 1.0);
    EXPECT_DOUBLE_EQ(s.vfvt.positivePredictivity, 1.0);
}

TEST(Episodes, NotComparedUnlessBothFilesMarkRhythms)
{
    const auto reference = AnnotationsOf("1 N, 10 (AFIB, 30 (N, 90 N");
    // The test has no rhythm labels, so neither episode comparison is made. The summary then marks
    // AF as not computed and its rates as NaN.
    const score::Comparison c = score::Compare(reference, AnnotationsOf("1 N, 90 N"), SettingsOf(0));
    EXPECT_FALSE(c.af.has_value());
    EXPECT_FALSE(c.vfvt.has_value());
    const ORVOScoreSummary s = score::Summarize(c);
    EXPECT_EQ(s.af.computed, 0);
    EXPECT_TRUE(std::isnan(s.af.sensitivity));
}

}  // namespace
}  // namespace orvo::test
