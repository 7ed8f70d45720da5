// The standard waveform tables: the generated IEC 60601-2-47 patterns, the
// synthetic beat, the shape and telling values of the constant tables, and the
// exported array getters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "orvo.h"
#include "waveforms/standard_tables.h"

namespace {

// BeatStarts subtracts this offset from every index that holds 0.875 to get the index where that
// beat began; for example, a peak found at 1053 gives a start of 1000.
constexpr int kBeatPeakOffset = 53;  // the beat's maximum, 0.875 mV

IEC247_PATTERN Pattern(int value)
{
    return static_cast<IEC247_PATTERN>(value);
}

// Beat starts found from the beat's unique peak value.
std::vector<int> BeatStarts(const double* pattern, int samples)
{
    // Exact equality works here because 0.875 is exact in binary and appears once per beat. If a
    // pattern held a peak before sample 53, the start would come out negative.
    std::vector<int> starts;
    for (int i = 0; i < samples; ++i) {
        if (pattern[i] == 0.875)
            starts.push_back(i - kBeatPeakOffset);
    }
    return starts;
}

// First use from two threads at once: both must see one fully built array.
// Kept first in the file so that the patterns are not built yet.
TEST(Iec247Patterns, ConcurrentFirstUseBuildsOnceAndBothThreadsSeeTheSameArray)
{
    // Both threads spin on this flag, so their first calls to the getters start as close together
    // as possible.
    std::atomic<bool> go{false};
    const double* seen[2] = {nullptr, nullptr};
    const double* beats[2] = {nullptr, nullptr};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // Each thread writes only its own slot t in seen and beats. join() then makes those writes
        // visible to the checks below.
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            beats[t] = getECG227Array();
            seen[t] = getIEC47RawArray(IEC247_PATTERN_2);
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(beats[0], beats[1]);
    // Pattern 2 puts beats at samples 0 and 1000 (see the cases below), so the peak sits at 53 and
    // 1053.
    EXPECT_EQ(seen[0][kBeatPeakOffset], 0.875);
    EXPECT_EQ(seen[0][1000 + kBeatPeakOffset], 0.875);
}

TEST(Iec247Patterns, SyntheticBeatPeaksAtSample53AndTroughsAtSample103)
{
    const double* beat = getECG227Array();
    const double* end = beat + ECG227_BEAT_SAMPLES;
    EXPECT_EQ(std::max_element(beat, end) - beat, 53);
    EXPECT_EQ(*std::max_element(beat, end), 0.875);
    EXPECT_EQ(std::min_element(beat, end) - beat, 103);
    EXPECT_DOUBLE_EQ(*std::min_element(beat, end), -0.125);
    EXPECT_EQ(beat[0], 0.0);
    EXPECT_EQ(beat[9], 0.0);
    // This is one sample before the -0.125 trough at 103.
    EXPECT_DOUBLE_EQ(beat[102], -0.105);
    EXPECT_EQ(beat[150], 0.0);
    EXPECT_NEAR(beat[270], 0.2, 1e-9);  // T peak
    // A second call returns the same pointer, so the beat is built once and then served from a
    // cache.
    EXPECT_EQ(getECG227Array(), beat);
}

TEST(Iec247Patterns, PatternZeroIsATriangleOncePerSecond)
{
    const double* pattern = getIEC47RawArray(IEC247_PATTERN_0);
    ASSERT_NE(pattern, nullptr);
    struct Case {
        int index;
        double value;
    } cases[] = {{0, 0.0},   {25, 0.5},  {50, 1.0},   {75, 0.5},    {99, 0.02},
                 {100, 0.0}, {999, 0.0}, {1050, 1.0}, {59050, 1.0}, {59999, 0.0}};
    // The triangle rises 0.02 per sample to 1.0 at sample 50 and falls back to 0 at sample 100. It
    // stays at 0 until sample 1000, and samples 1050 and 59050 show it repeats every 1000 samples
    // up to the end of the pattern.
    for (const Case& c : cases)
        EXPECT_NEAR(pattern[c.index], c.value, 1e-12) << "sample " << c.index;
}

struct BeatCase {
    int pattern;
    int samples;
    std::vector<int> firstStarts;
    // Zero skips the count check, in the same way that -1 skips the lastStart check.
    size_t beats;
    int lastStart;  // -1: not checked
};

TEST(Iec247Patterns, BeatsStartWhereTheSinusoidalRrSeriesPutsThem)
{
    // The first gaps follow the RRavg row at the 1000 per second rate the 247 getter reports.
    // Pattern 1 gives 800, 833 and 819 samples around 0.8 s; pattern 4 gives 1500-sample gaps
    // around 1.5 s.
    const BeatCase cases[] = {
        {1, 60000, {0, 800, 1633, 2452, 3229, 3996}, 76, 59917},
        {2, 60000, {0, 1000, 2041, 3108}, 0, -1},
        {3, 60000, {0, 3000, 6164, 9433}, 0, -1},
        {4, 3600000, {0, 1500, 3000, 4500, 6001}, 2412, -1},
    };
    const double* beat = getECG227Array();
    for (const BeatCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        const double* pattern = getIEC47RawArray(Pattern(c.pattern));
        ASSERT_NE(pattern, nullptr);
        const std::vector<int> starts = BeatStarts(pattern, c.samples);
        // This check must come first: the slice on the next line would run past the end if fewer
        // starts were found.
        ASSERT_GE(starts.size(), c.firstStarts.size());
        EXPECT_EQ(std::vector<int>(starts.begin(), starts.begin() + c.firstStarts.size()), c.firstStarts);
        if (c.beats != 0) {
            EXPECT_EQ(starts.size(), c.beats);
        }
        if (c.lastStart >= 0) {
            EXPECT_EQ(starts.back(), c.lastStart);
        }
        // Whole beats at those starts (the last one cut at the end), zero elsewhere.
        std::vector<double> expected(static_cast<size_t>(c.samples), 0.0);
        for (int start : starts) {
            for (int k = 0; k < ECG227_BEAT_SAMPLES && start + k < c.samples; ++k)
                expected[start + k] = beat[k];
        }
        // The comparison is exact, so the pattern must hold the beat's values bit for bit, with no
        // scaling or interpolation.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pattern));
    }
}

TEST(Iec247Patterns, CachedArrayIsBuiltOnceAndOnlyForPatternsZeroToFour)
{
    for (int p = 0; p < IEC247_PATTERN_COUNT; ++p) {
        const double* first = getIEC47RawArray(Pattern(p));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(getIEC47RawArray(Pattern(p)), first);
    }
    // Out-of-range values are cast into the enum. Both the cached getter and the copying getter
    // must answer null for them.
    for (int bad : {-1, 5, 7, 1000}) {
        EXPECT_EQ(getIEC47RawArray(Pattern(bad)), nullptr) << bad;
        EXPECT_EQ(getArray(Pattern(bad)), nullptr) << bad;
    }
}

TEST(Iec247Patterns, GetArrayReturnsAFreshCopyThatTheCallerFrees)
{
    // getArray hands out a separate buffer holding the same samples. The test releases it with
    // std::free, so a caller must release it the same way.
    double* fresh = getArray(IEC247_PATTERN_1);
    ASSERT_NE(fresh, nullptr);
    const double* cached = getIEC47RawArray(IEC247_PATTERN_1);
    EXPECT_NE(fresh, cached);
    EXPECT_TRUE(std::equal(fresh, fresh + IEC247_SAMPLES, cached));
    std::free(fresh);
}

TEST(Iec247Patterns, HeartRateVariabilityRowsMatchTheStandard)
{
    const double avg[] = {1.0, 0.8, 1.0, 3.0, 1.5};
    const double dev[] = {0.0, 0.035, 0.07, 0.28, 0.14};
    const double freq[] = {0.0, 0.25, 0.1, 0.033333, 0.000278};
    for (int p = 0; p < IEC247_PATTERN_COUNT; ++p) {
        // These are exact double comparisons, so each table entry must be written as the same
        // literal as in these rows.
        EXPECT_EQ(getRRavgArray()[p], avg[p]);
        EXPECT_EQ(getRRdevArray()[p], dev[p]);
        EXPECT_EQ(getHRVfreqArray()[p], freq[p]);
    }
}

struct TellingCase {
    const char* table;
    int index;
    // Points into one slot of a flat table. Only the first length samples of the slot are scanned.
    const int32_t* samples;
    int length;
    int32_t min;
    int32_t max;
};

std::vector<TellingCase> TellingCases()
{
    std::vector<TellingCase> cases;
    const int32_t iec227[][2] = {{-531, 608},   {-415, 1038}, {-715, 515},  {-338, 708},   {-775, 750},
                                 {-1550, 1050}, {-388, 787},  {-1512, 662}, {-3025, 1325}, {-756, 606}};
    // These are the same used lengths as in Iec227SlotsAreZeroBeyondTheirUsedLength, so the two
    // lists must change together. IEC227W slots lie 66000 samples apart.
    const int used[] = {43081, 43142, 43144, 34511, 65211, 65214, 65207, 65238, 65239, 65237};
    for (int k = 0; k < 10; ++k) {
        cases.push_back({"IEC227W", k, &IEC227W[k * 66000], used[k], iec227[k][0], iec227[k][1]});
    }
    const int32_t iec251[][2] = {{-500, 500},   {-1000, 1000}, {-1500, 1500}, {-2000, 2000},
                                 {-3000, 3000}, {-5000, 5000}, {-2000, 2000}, {0, 2000},
                                 {-200, 2000},  {0, 2000},     {-2000, 400},  {-2000, 400},
                                 {-2000, 400},  {-2000, 2000}, {-2000, 2000}, {-4000, 4000}};
    // IEC251W holds 16 waveforms of 1000 samples, back to back.
    for (int k = 0; k < 16; ++k)
        cases.push_back({"IEC251W", k, &IEC251W[k * 1000], 1000, iec251[k][0], iec251[k][1]});
    const int32_t ane[][2] = {{-197, 831},   {-215, 1180}, {-39, 397},   {-1204, 316}, {-1929, 819},
                              {-1201, 1004}, {-639, 1781}, {-333, 1821}, {-186, 1506}};
    // ANE20000 holds 9 leads of 1000 samples, back to back.
    for (int k = 0; k < 9; ++k)
        cases.push_back({"ANE20000", k, &ANE20000[k * 1000], 1000, ane[k][0], ane[k][1]});
    return cases;
}

TEST(ConstantTables, EveryWaveformStartsAtZeroAndHasItsTellingExtremes)
{
    for (const TellingCase& c : TellingCases()) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.index));
        const auto [low, high] = std::minmax_element(c.samples, c.samples + c.length);
        EXPECT_EQ(*low, c.min);
        EXPECT_EQ(*high, c.max);
        // Every waveform in all three tables must begin at exactly 0.
        EXPECT_EQ(c.samples[0], 0);
    }
}

TEST(ConstantTables, Ane20000LeadsPeakBetweenSamples195And483)
{
    for (int lead = 0; lead < ANE20000_LEAD_COUNT; ++lead) {
        const int32_t* samples = &ANE20000[lead * ANE20000_SAMPLES];
        // max_element returns the first maximum, so for a flat top the earliest index must fall
        // inside 195 to 483.
        const auto peak = std::max_element(samples, samples + ANE20000_SAMPLES) - samples;
        EXPECT_GE(peak, 195) << "lead " << lead;
        EXPECT_LE(peak, 483) << "lead " << lead;
    }
}

TEST(ConstantTables, Iec227SlotsAreZeroBeyondTheirUsedLength)
{
    const int used[] = {43081, 43142, 43144, 34511, 65211, 65214, 65207, 65238, 65239, 65237};
    for (int k = 0; k < IEC227_WAVEFORM_COUNT; ++k) {
        const int32_t* slot = &IEC227W[k * IEC227_SLOT_SAMPLES];
        // The tail of each slot past its used length must be all zeros.
        EXPECT_TRUE(std::all_of(slot + used[k], slot + IEC227_SLOT_SAMPLES, [](int32_t v) { return v == 0; }))
            << "waveform " << k;
        // IEC227WL holds seconds at 720 samples per second. For example, 47.9319 x 720 = 34510.97,
        // which rounds to used[3] = 34511.
        EXPECT_EQ(static_cast<int>(std::lround(IEC227WL[k] * 720)), used[k]);
    }
    EXPECT_NEAR(IEC227WL[3], 47.9319, 1e-4);
    EXPECT_NEAR(IEC227WL[9], 90.6069, 1e-4);
}

TEST(SpecialWaveArrays, Iec227GetterReportsUsedLengthAt720PerSecond)
{
    int count = -1;
    int rate = -1;
    // The getter returns the start of slot 3 and reports that slot's used length rather than the
    // full 66000.
    EXPECT_EQ(GetSpecialWave227Array(3, &count, &rate), &IEC227W[3 * 66000]);
    EXPECT_EQ(count, 34511);
    EXPECT_EQ(rate, 720);
    EXPECT_EQ(GetSpecialWave227Array(9, &count, &rate), &IEC227W[9 * 66000]);
    EXPECT_EQ(count, 65237);
}

TEST(SpecialWaveArrays, Iec251GetterReportsOneSecondAt1000PerSecond)
{
    int count = -1;
    int rate = -1;
    EXPECT_EQ(GetSpecialWave251Array(15, &count, &rate), &IEC251W[15 * 1000]);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(rate, 1000);
}

TEST(SpecialWaveArrays, Ane20000GetterGivesEachLeadOneSecondAt1000PerSecond)
{
    for (int lead : {0, 4, 8}) {
        int count = -1;
        int rate = -1;
        // Lead n starts at n x 1000.
        EXPECT_EQ(GetANE20000Array(lead, &count, &rate), &ANE20000[lead * 1000]) << lead;
        EXPECT_EQ(count, 1000);
        EXPECT_EQ(rate, 1000);
    }
    for (int lead : {-1, 9}) {
        int count = -1;
        int rate = -1;
        EXPECT_EQ(GetANE20000Array(lead, &count, &rate), nullptr) << lead;
        // Out of range, count is zeroed but rate is still written.
        EXPECT_EQ(count, 0);
        EXPECT_EQ(rate, 1000);
    }
    EXPECT_NE(GetANE20000Array(0, nullptr, nullptr), nullptr);
}

// An index outside a table gives nothing to read: null and no samples.
TEST(SpecialWaveArrays, IndexOutsideTheTableGivesNullAndZeroCountButStillTheRate)
{
    struct Case {
        int index;
        bool iec227;
        int rate;
    } cases[] = {{-1, true, 720}, {10, true, 720}, {-1, false, 1000}, {16, false, 1000}, {1 << 30, false, 1000}};
    for (const Case& c : cases) {
        int count = -1;
        int rate = -1;
        // Both getters return the same pointer type, so one variable serves each case.
        const int* array =
            c.iec227 ? GetSpecialWave227Array(c.index, &count, &rate) : GetSpecialWave251Array(c.index, &count, &rate);
        EXPECT_EQ(array, nullptr) << c.index;
        EXPECT_EQ(count, 0) << c.index;
        EXPECT_EQ(rate, c.rate) << c.index;
    }
}

TEST(SpecialWaveArrays, Iec247GetterReportsLengthsAndNullOutsideZeroToFour)
{
    struct Case {
        int pattern;
        bool present;
        int count;
    } cases[] = {{0, true, 60000}, {3, true, 60000}, {4, true, 3600000}, {7, false, 60000}, {-1, false, 60000}};
    for (const Case& c : cases) {
        int count = -1;
        int rate = -1;
        const double* array = GetSpecialWave247Array(Pattern(c.pattern), &count, &rate);
        EXPECT_EQ(array != nullptr, c.present) << c.pattern;
        if (c.present) {
            // The 247 getter returns the cached array itself, not a copy.
            EXPECT_EQ(array, getIEC47RawArray(Pattern(c.pattern)));
        }
        EXPECT_EQ(count, c.count) << c.pattern;
        EXPECT_EQ(rate, 1000) << c.pattern;
    }
}

TEST(SpecialWaveArrays, NullOutputPointersAreTolerated)
{
    // Each getter accepts null output pointers and still returns its array.
    EXPECT_NE(GetSpecialWave227Array(0, nullptr, nullptr), nullptr);
    EXPECT_NE(GetSpecialWave251Array(0, nullptr, nullptr), nullptr);
    EXPECT_NE(GetSpecialWave247Array(IEC247_PATTERN_0, nullptr, nullptr), nullptr);
}

}  // namespace
