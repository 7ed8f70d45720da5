// Properties that hold for any record: a file scored against itself is
// perfect; deleting k beats from the test gives exactly k false negatives;
// shifting every test beat by less than the match window changes no count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "scoring/beat_classes.h"
#include "scoring/comparison.h"
#include "scoring/statistics.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

using score::Annotations;
using score::Compare;
using score::Comparison;
using score::Nanos;

constexpr double kMinRrS = 0.4;

// Half an hour of beats 0.4..1.4 s apart, of every class, with a VF episode
// (no beats) in the middle.
Annotations Record(uint32_t seed)
{
    std::mt19937 random(seed);
    const char* const kLabels[] = {"N", "N", "N", "N", "N", "N", "L", "V", "A", "F", "/", "j", "E", "S", "f"};
    Annotations record;
    double time = 1.0;
    while (time < 1800.0) {
        if (time > 900.0 && time < 905.0) {
            score::AddAnnotation(record, static_cast<Nanos>(900.5e9), score::VfStartCode(), "");
            score::AddAnnotation(record, static_cast<Nanos>(904.5e9), score::VfEndCode(), "");
            time = 905.0;
        }
        Nanos nanos = 0;
        score::ToNanos(time, nanos);
        score::AddAnnotation(record, nanos, score::CodeOfMnemonic(kLabels[random() % 15]), "");
        time += kMinRrS + static_cast<double>(random() % 1000) / 1000.0;
    }
    score::SortByTime(record);
    return record;
}

Annotations Shifted(Annotations annotations, Nanos by)
{
    for (auto& beat : annotations.beats)
        beat.time += by;
    return annotations;
}

const score::Settings kSettings = SettingsOf(ORVOSCORE_LEARNING_PERIOD_S, 1800.0);

TEST(Properties, AFileScoredAgainstItselfIsPerfect)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Annotations record = Record(seed);
        const Comparison c = Compare(record, record, kSettings);
        for (const auto& statistics :
             {score::QrsStatistics(c.matrix), score::VebStatistics(c.matrix), score::SvebStatistics(c.matrix)}) {
            EXPECT_EQ(statistics.fn, 0);
            EXPECT_EQ(statistics.fp, 0);
            EXPECT_DOUBLE_EQ(statistics.sensitivity, 1.0);
            EXPECT_DOUBLE_EQ(statistics.positivePredictivity, 1.0);
        }
        EXPECT_DOUBLE_EQ(score::VebStatistics(c.matrix).falsePositiveRate, 0.0);
        EXPECT_TRUE(c.disagreements.empty());
        EXPECT_GT(c.rrIntervals, 1000);
        EXPECT_EQ(c.rrSumOfSquares, 0.0);
    }
}

TEST(Properties, DeletingKBeatsGivesKFalseNegatives)
{
    const Annotations record = Record(4);
    const Comparison whole = Compare(record, record, kSettings);
    std::mt19937 random(5);
    for (size_t k : {1u, 2u, 10u, 100u, 500u}) {
        SCOPED_TRACE(k);
        // k beats of the test period, chosen at random.
        std::vector<size_t> inPeriod;
        for (size_t i = 0; i < record.beats.size(); ++i)
            if (record.beats[i].time >= kSettings.from)
                inPeriod.push_back(i);
        std::shuffle(inPeriod.begin(), inPeriod.end(), random);
        const std::set<size_t> deleted(inPeriod.begin(), inPeriod.begin() + static_cast<std::ptrdiff_t>(k));
        Annotations test = record;
        test.beats.clear();
        for (size_t i = 0; i < record.beats.size(); ++i)
            if (deleted.count(i) == 0)
                test.beats.push_back(record.beats[i]);
        const ORVOScoreStatistics qrs = score::QrsStatistics(Compare(record, test, kSettings).matrix);
        EXPECT_EQ(qrs.fn, static_cast<int64_t>(k));
        EXPECT_EQ(qrs.fp, 0);
        EXPECT_EQ(qrs.tp, score::QrsStatistics(whole.matrix).tp - static_cast<int64_t>(k));
    }
}

TEST(Properties, ShiftingEveryBeatByLessThanTheWindowChangesNoCount)
{
    const Annotations record = Record(6);
    const Comparison unshifted = Compare(record, record, kSettings);
    for (double shift : {-0.150, -0.149, -0.1, -0.01, 0.001, 0.05, 0.149, 0.150}) {
        SCOPED_TRACE(shift);
        const Comparison c = Compare(record, Shifted(record, static_cast<Nanos>(shift * 1e9)), kSettings);
        EXPECT_EQ(c.matrix, unshifted.matrix);
        EXPECT_EQ(c.rrIntervals, unshifted.rrIntervals);
        EXPECT_NEAR(c.rrSumOfSquares, 0.0, 1e-18);
    }
    // Beyond the window every beat is missed and every test beat is extra.
    const Comparison c = Compare(record, Shifted(record, 151000000), kSettings);
    EXPECT_EQ(score::QrsStatistics(c.matrix).tp, 0);
}

}  // namespace
}  // namespace orvo::test
