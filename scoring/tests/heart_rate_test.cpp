// The test's heart rates against the reference's rate over the same windows,
// worked out by hand: reference beats at 60/min for 100 s, then 120/min.
#include <gtest/gtest.h>

#include <cmath>

#include "scoring/heart_rate.h"
#include "scoring/summary.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

using score::HeartRate;
using score::Nanos;

constexpr Nanos kSecond = score::kNanosPerSecond;

// Beats every 1 s from 0 to 100 s, then every 0.5 s up to 200 s: 60/min, then 120/min.
std::vector<Nanos> ReferenceBeats()
{
    std::vector<Nanos> beats;
    for (Nanos t = 0; t <= 100 * kSecond; t += kSecond)
        beats.push_back(t);
    for (Nanos t = 100 * kSecond + kSecond / 2; t <= 200 * kSecond; t += kSecond / 2)
        beats.push_back(t);
    return beats;
}

// Rates every 10 s: 60 up to 100 s, 118 (2/min low) after.
std::vector<HeartRate> TestRates()
{
    // 19 rates, from 10 to 190 s.
    std::vector<HeartRate> rates;
    for (Nanos t = 10 * kSecond; t <= 190 * kSecond; t += 10 * kSecond)
        rates.push_back(HeartRate{t, t <= 100 * kSecond ? 60.0 : 118.0});
    return rates;
}

// Converts the seconds to the Settings fields that CompareHeartRates takes; a window of 0 means
// each rate covers the time since the previous one.
score::HeartRatePeriod Period(double from, double to, double window)
{
    const score::Settings s = SettingsOf(from, to, 0.15, window);
    return score::HeartRatePeriod{s.from, s.to, s.hrWindow};
}

TEST(HeartRate, EachRateCoversTheTimeSinceThePreviousOne)
{
    // The first rate has no window; 20..100 s are right, 110..190 s are 2/min low.
    const auto c = score::CompareHeartRates(ReferenceBeats(), TestRates(), {}, Period(0, 200, 0));
    EXPECT_EQ(c.compared, 18);
    EXPECT_NEAR(c.sumError, -18.0, 1e-9);
    EXPECT_NEAR(c.sumAbsoluteError, 18.0, 1e-9);
    EXPECT_NEAR(c.sumSquaredError, 36.0, 1e-9);
    EXPECT_NEAR(c.largestError, -2.0, 1e-9);
    EXPECT_EQ(c.largestErrorTime, 110 * kSecond);
}

TEST(HeartRate, AGivenWindowAlsoCoversTheFirstRate)
{
    // A 5-s window gives the rate at 10 s a span of its own, so all 19 are compared.
    const auto c = score::CompareHeartRates(ReferenceBeats(), TestRates(), {}, Period(0, 200, 5));
    EXPECT_EQ(c.compared, 19);
}

TEST(HeartRate, RatesOutsideThePeriodOrMeetingVfAreNotCompared)
{
    const std::vector<score::Interval> vf = {{150 * kSecond + kSecond / 5, 151 * kSecond}};
    // From 50 s, the rates at 50..190 s are 15. The VF of 150.2→151 s lies only in the 150→160 s
    // span of the rate at 160 s, so that rate is dropped.
    const auto c = score::CompareHeartRates(ReferenceBeats(), TestRates(), vf, Period(50, 200, 0));
    EXPECT_EQ(c.compared, 14);  // the 15 rates of 50..190 s but 160 s
}

TEST(HeartRate, WindowsWithoutAReferenceIntervalAreNotCompared)
{
    const std::vector<Nanos> beats = {0, kSecond};  // one interval, ending at 1 s
    const std::vector<HeartRate> rates = {{500000000, 60.0}, {2 * kSecond, 60.0}, {3 * kSecond, 60.0}};
    // The rate at 0.5 s is the first and has no span. The rate at 2 s covers 0.5→2 s, which holds
    // the interval ending at 1 s. The rate at 3 s covers 2→3 s, which has no reference interval.
    // That leaves one comparison, at 2 s.
    const auto c = score::CompareHeartRates(beats, rates, {}, Period(0, 10, 0));
    EXPECT_EQ(c.compared, 1);
    EXPECT_EQ(c.largestErrorTime, 2 * kSecond);
}

TEST(HeartRate, ATestOfRatesAloneIsComparedForRatesNotBeats)
{
    score::Annotations test;
    test.heartRates = TestRates();
    score::Annotations reference;
    for (Nanos t : ReferenceBeats())
        score::AddAnnotation(reference, t, 1, "");
    const score::Comparison c = score::Compare(reference, test, SettingsOf(0));
    EXPECT_FALSE(c.beatsCompared);
    ASSERT_TRUE(c.heartRate.has_value());
    const ORVOScoreSummary s = score::Summarize(c);
    // The same 18 rates as above: mean -18/18 = -1, RMS √(36/18) = √2, and the largest error at
    // 110 s, now given in seconds.
    EXPECT_EQ(s.heartRate.compared, 18);
    EXPECT_NEAR(s.heartRate.meanError, -1.0, 1e-9);
    EXPECT_NEAR(s.heartRate.meanAbsoluteError, 1.0, 1e-9);
    EXPECT_NEAR(s.heartRate.rmsError, std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(s.heartRate.largestError, -2.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.heartRate.largestErrorTime, 110.0);
}

}  // namespace
}  // namespace orvo::test
