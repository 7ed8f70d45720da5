// Small annotation pairs whose counts are worked out by hand: each row gives
// the reference, the test, the test period (0 to 100 s unless it says) and
// every non-zero cell of the comparison matrix (Vn: a reference V called N; No: a reference N missed;
// On: a test N without a reference beat).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "scoring/comparison.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

using score::Compare;
using score::Comparison;

// One hand-worked case: the reference and test as comma-separated "seconds label" items for
// AnnotationsOf, the expected non-zero cells, and optionally the test period in seconds and the
// expected number of RR intervals.
struct Row {
    const char* name;
    const char* reference;
    const char* test;
    // Each cell is a reference class letter, a lower-case test class letter, '=' and a count;
    // MatrixOf reads the count from the fourth character on, so it may have any number of digits.
    const char* cells;  // "Nn=2 Vo=1": every cell not listed is 0
    double from = 0.0;
    double to = 100.0;         // 0: the end of the record
    // Only rows that give a value compare it. For example, "identical" expects 2, the intervals
    // 1→2 s and 2→3 s.
    int64_t rrIntervals = -1;  // -1: not checked
};

// Rows that give only four fields take the default period of 0 to 100 s and skip the RR check. In
// the learning-period row, the reference beat at 299.9 s pairs with the test beat at 299.95 s, so
// neither counts. The beat at 300 s pairs with the closer 300.01 s, which leaves Nn=1 and Vn=1. In
// the VF row, the reference beat at 3 s and the test beats at 3.1, 3.5 and 4 s fall inside 2.5 to
// 4.5 s, so only 1, 2, 5 and 6 s count, and the two RR intervals are 1→2 s and 5→6 s.
const Row kRows[] = {
    {"identical", "1 N, 2 N, 3 V", "1 N, 2 N, 3 V", "Nn=2 Vv=1", 0, 100, 2},
    {"a missed beat", "1 N, 2 N, 3 N", "1 N, 3 N", "Nn=2 No=1", 0, 100, 0},
    {"a false beat", "1 N, 2 N", "1 N, 1.5 N, 2 N", "Nn=2 On=1", 0, 100, 0},
    {"150 ms late is inside the window", "1 N", "1.150 N", "Nn=1"},
    {"150 ms early is inside the window", "1 N", "0.850 N", "Nn=1"},
    {"151 ms late is outside", "1 N", "1.151 N", "No=1 On=1"},
    {"151 ms early is outside", "1 N", "0.849 N", "No=1 On=1"},
    {"a V called N", "1 V", "1.02 N", "Vn=1"},
    {"an N called V", "1 N", "1 V", "Nv=1"},
    {"an A called N", "1 A", "1 N", "Sn=1"},
    {"an F called V", "1 F", "1 V", "Fv=1"},
    {"a paced beat called N", "1 /", "1 N", "Qn=1"},
    {"each class by its members", "1 L, 2 e, 3 a, 4 J, 5 E, 6 f, 7 Q, 8 r, 9 B, 10 n, 11 ?",
     "1 R, 2 j, 3 S, 4 A, 5 V, 6 /, 7 /, 8 V, 9 N, 10 S, 11 Q", "Nn=3 Ss=3 Vv=2 Qq=3"},
    {"a non-conducted P wave and notes are no beats", "1 N, 1.5 x, 2 ~", "1 N, 2 \"", "Nn=1"},
    {"of two test beats in one window the closer pairs", "1 N", "0.95 N, 1.08 V", "Nn=1 Ov=1"},
    {"of two reference beats in one window the closer pairs", "1 N, 1.12 V", "1.07 V", "Vv=1 No=1"},
    {"two consecutive beats within one window both pair", "1.00 N, 1.10 N", "1.06 N, 1.23 N", "Nn=2", 0, 100, 1},
    {"a tie goes to the earlier test beat", "1 N", "0.9 V, 1.1 N", "Nv=1 On=1"},
    {"a tie goes to the earlier reference beat", "0.9 V, 1.1 N", "1 N", "Vn=1 No=1"},
    {"the learning period: pairs count by their reference beat", "100 N, 299.9 N, 300 N, 400 V",
     "100 N, 299.0 V, 299.95 N, 300.01 N, 400.1 N", "Nn=1 Vn=1", 300, 500},
    {"the period's end is inclusive", "1 N, 2 N, 3 N", "1 N, 2 N, 3 N, 3.5 V", "Nn=2", 1, 2},
    {"nothing inside VF is scored", "1 N, 2 N, 2.5 [, 3 N, 4.5 ], 5 N, 6 N", "1 N, 2 N, 3.1 V, 3.5 N, 4 V, 5 N, 6 N",
     "Nn=4", 0, 100, 2},
    {"a VF episode never closed runs to the end", "1 N, 2 [, 3 N", "1 N, 2.5 V, 3 N, 4 N", "Nn=1"},
    {"the period ends at the last annotation by default", "1 N, 2 N, 3 (N", "1 N, 2 N, 3.5 V", "Nn=2", 0, 0},
    {"a ] without [ changes nothing", "1 N, 1.5 ], 2 N", "1 N, 2 N", "Nn=2", 0, 100, 1},
    {"no test beats", "1 N, 2 V", "", "No=1 Vo=1", 0, 100, 0},
    {"no reference beats", "5 (N", "1 N, 2 V", "On=1 Ov=1"},
};

// The letter order N S V F Q O must match Describe's names string so that both sides name a cell
// alike. map::at throws on an unknown letter, so a misspelt cell fails the test instead of being
// dropped.
score::Matrix MatrixOf(const std::string& cells)
{
    static const std::map<char, size_t> kIndex = {{'N', 0}, {'S', 1}, {'V', 2}, {'F', 3}, {'Q', 4}, {'O', 5}};
    score::Matrix matrix{};
    std::istringstream list(cells);
    std::string cell;
    while (list >> cell) {
        const size_t row = kIndex.at(cell[0]);
        // The test column is written in lower case, so it is raised before the lookup.
        const size_t column = kIndex.at(static_cast<char>(std::toupper(cell[1])));
        // Skips the two letters and the '=' of a cell such as "Nn=2".
        matrix[row][column] = std::stoll(cell.substr(3));
    }
    return matrix;
}

// Lists the non-zero cells row by row, so a matrix with 2 at [N][N] and 1 at [V][V] gives "Nn=2
// Vv=1 ". Comparing these strings makes a failure print readable cells, and the order in which a
// row lists its cells does not matter.
std::string Describe(const score::Matrix& matrix)
{
    const char* names = "NSVFQO";
    std::string text;
    for (size_t r = 0; r < matrix.size(); ++r)
        for (size_t t = 0; t < matrix.size(); ++t)
            if (matrix[r][t] != 0)
                text += std::string(1, names[r]) + static_cast<char>(std::tolower(names[t])) + "=" +
                        std::to_string(matrix[r][t]) + " ";
    return text;
}

TEST(Comparison, HandWorkedPairsGiveTheirMatrix)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // The period comes from SettingsOf with the row's seconds; a "to" of 0 lets the record's
        // end decide.
        const Comparison c =
            Compare(AnnotationsOf(row.reference), AnnotationsOf(row.test), SettingsOf(row.from, row.to));
        EXPECT_EQ(Describe(c.matrix), Describe(MatrixOf(row.cells)));
        // A row left at -1 does not check the RR count.
        if (row.rrIntervals >= 0) {
            EXPECT_EQ(c.rrIntervals, row.rrIntervals);
        }
    }
}

// The test beat at 2.05 s pairs with the reference V at 2 s but is called N. The test V at 2.5 s
// is 0.5 s from every reference beat, so it is extra. The reference N at 3 s has no test beat
// within the window, so it is missed. The pair at 4 and 4.1 s agrees and is left out, so three
// disagreements remain, sorted by their times 2.0, 2.5 and 3.0 s.
TEST(Comparison, DisagreementsListMissedExtraAndRelabelledBeatsInTimeOrder)
{
    const Comparison c =
        Compare(AnnotationsOf("1 N, 2 V, 3 N, 4 N"), AnnotationsOf("1 N, 2.05 N, 2.5 V, 4.1 N"), SettingsOf(0));
    ASSERT_EQ(c.disagreements.size(), 3u);
    const score::Disagreement& relabelled = c.disagreements[0];
    // Times are in nanoseconds.
    EXPECT_EQ(relabelled.referenceTime, 2000000000);
    EXPECT_EQ(relabelled.testTime, 2050000000);
    EXPECT_EQ(relabelled.referenceClass, ORVOSCORE_CLASS_V);
    EXPECT_EQ(relabelled.testClass, ORVOSCORE_CLASS_N);
    // For an extra beat, Time() gives the test beat's time, and the reference side has class O.
    EXPECT_EQ(c.disagreements[1].Time(), 2500000000);  // extra V
    EXPECT_EQ(c.disagreements[1].referenceClass, ORVOSCORE_CLASS_O);
    // The test's own annotation code is kept; the report CSV rows give 5 as the code of V.
    EXPECT_EQ(c.disagreements[1].testCode, 5);
    // For a missed beat, Time() gives the reference beat's time, and the test side has class O.
    EXPECT_EQ(c.disagreements[2].Time(), 3000000000);  // missed N
    EXPECT_EQ(c.disagreements[2].testClass, ORVOSCORE_CLASS_O);
}

TEST(Comparison, RrErrorIsTheRmsOfTheIntervalDifferences)
{
    // Intervals 1.02 and 0.97 s against 1 s: errors +0.02 and -0.03.
    const Comparison c = Compare(AnnotationsOf("1 N, 2 N, 3 N"), AnnotationsOf("1.01 N, 2.03 N, 3.0 N"), SettingsOf(0));
    ASSERT_EQ(c.rrIntervals, 2);
    // RMS is the square root of rrSumOfSquares over rrIntervals. The sum is in seconds squared,
    // matching 0.02² + 0.03².
    EXPECT_NEAR(std::sqrt(c.rrSumOfSquares / 2.0), std::sqrt((0.02 * 0.02 + 0.03 * 0.03) / 2.0), 1e-12);
}

// The period starts at 0.9 s, so the interval 0.5→1 s begins outside it. The test beat at 2.5 s
// splits the test's 2→3 s interval, so it has no counterpart either.
TEST(Comparison, RrIntervalsBrokenByALoneBeatOrTheLearningPeriodAreLeftOut)
{
    // 2 -> 3 has a false beat between the test beats; 0.5 -> 1 starts before the period.
    const Comparison c = Compare(AnnotationsOf("0.5 N, 1 N, 2 N, 3 N, 4 N"),
                                 AnnotationsOf("0.5 N, 1 N, 2 N, 2.5 N, 3 N, 4 N"), SettingsOf(0.9));
    EXPECT_EQ(c.rrIntervals, 2);  // 1 -> 2 and 3 -> 4
}

// With no record end and no "to", the period ends at the last reference annotation, the rhythm
// change at 7 s. A known record end replaces that, and an explicit "to" of 1.5 s overrides both.
TEST(Comparison, TheTestPeriodEndsWithTheRecordOrTheLastReferenceAnnotation)
{
    score::Annotations reference = AnnotationsOf("1 N, 2 N, 7 (N");
    EXPECT_EQ(Compare(reference, reference, SettingsOf(0)).to, 7000000000);
    reference.recordEnd = 9000000000;
    EXPECT_EQ(Compare(reference, reference, SettingsOf(0)).to, 9000000000);
    EXPECT_EQ(Compare(reference, reference, SettingsOf(0, 1.5)).to, 1500000000);
}

// The reference ends at 120 s, so a period that starts at the learning period leaves nothing to
// score. The failure is refused with ORVOSCORE_E_RANGE, and its message names both the end and the
// learning period.
TEST(Comparison, AnEmptyTestPeriodIsRefusedWithItsReason)
{
    const score::Annotations reference = AnnotationsOf("1 N, 120 N");
    const Failure failure = FailureOf([&] { Compare(reference, reference, SettingsOf(ORVOSCORE_LEARNING_PERIOD_S)); });
    EXPECT_EQ(failure.code, ORVOSCORE_E_RANGE);
    EXPECT_NE(failure.message.find("ends at 120.000 s"), std::string::npos) << failure.message;
    EXPECT_NE(failure.message.find("learning period"), std::string::npos) << failure.message;
}

TEST(Comparison, HeartRatesAreNoReference)
{
    score::Annotations rates;
    // A single rate of 60/min at 1 s, with no beats: such annotations can only be a test.
    rates.heartRates.push_back({1000000000, 60.0});
    EXPECT_EQ(FailureOf([&] { Compare(rates, AnnotationsOf("1 N"), SettingsOf(0)); }).code, ORVOSCORE_E_FORMAT);
}

}  // namespace
}  // namespace orvo::test
