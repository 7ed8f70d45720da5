// The C API over files: options checked, figures and disagreements handed
// out, the JSON object, the report files, and failures with their codes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>

#include "orvo_scoring.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

// Frees each score through ScorePtr, so a failing assertion still releases it.
struct ScoreFree {
    void operator()(ORVOScore* score) const { ORVOScoreFree(score); }
};
using ScorePtr = std::unique_ptr<ORVOScore, ScoreFree>;

class ScoringApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reference beats are N V N A N at 1 to 5 s, with (AFIB at 6 s and (N at 8 s. The test has
        // N 20 ms late at 1 s, N in place of the V at 2 s, nothing at 3 s, a V at 3.5 s, A and N
        // right, and (AFIB at 7 s.
        WriteText(reference(), "time_s,label\n1,N\n2,V\n3,N\n4,A\n5,N\n6,(AFIB\n8,(N\n");
        WriteText(test(), "time_s,label\n1.02,N\n2,N\n3.5,V\n4,A\n5,N\n7,(AFIB\n");
    }
    std::string reference() const { return dir_.file("reference.csv"); }
    std::string test() const { return dir_.file("test.csv"); }
    const TempDir& dir() const { return dir_; }

    // The default start of 300 s lies past every annotation in these files, so the tests start at
    // 0.
    static ORVOScoreOptions FromStart()
    {
        ORVOScoreOptions options;
        ORVOScoreDefaultOptions(&options);
        options.fromSeconds = 0.0;
        return options;
    }

    // Calls ORVOScoreGetJson twice: first with no buffer to learn the length, then with room for
    // the text and its terminating zero. The second call returns the length without the zero, and
    // pop_back drops that zero from the string.
    static std::string Json(const ORVOScore* score)
    {
        std::string json(static_cast<size_t>(ORVOScoreGetJson(score, nullptr, 0)) + 1, '\0');
        EXPECT_EQ(ORVOScoreGetJson(score, json.data(), static_cast<int64_t>(json.size())),
                  static_cast<int64_t>(json.size()) - 1);
        json.pop_back();
        return json;
    }

private:
    TempDir dir_;
};

TEST_F(ScoringApi, DefaultsAreEc57s)
{
    ORVOScoreOptions options;
    ORVOScoreDefaultOptions(&options);
    EXPECT_EQ(options.fromSeconds, 300.0);
    // As the next test shows, an end of 0 lets the score run to the last reference annotation.
    EXPECT_EQ(options.toSeconds, 0.0);
    EXPECT_EQ(options.matchWindow, 0.150);
    EXPECT_EQ(options.hrWindow, 0.0);
}

TEST_F(ScoringApi, SummaryHoldsTheMatrixAndTheStatistics)
{
    const ORVOScoreOptions options = FromStart();
    const ScorePtr score(ORVOScoreFiles(reference().c_str(), test().c_str(), &options));
    ASSERT_TRUE(score) << ORVOScoreLastError();
    ORVOScoreSummary s{};
    ASSERT_EQ(ORVOScoreGetSummary(score.get(), &s), ORVOSCORE_OK);
    EXPECT_EQ(s.toSeconds, 8.0);  // the last reference annotation
    // 1 N paired 20 ms late, 2 V called N, 3 N missed, 3.5 V extra, 4 A and 5 N right.
    EXPECT_EQ(s.matrix[ORVOSCORE_CLASS_N][ORVOSCORE_CLASS_N], 2);
    EXPECT_EQ(s.matrix[ORVOSCORE_CLASS_V][ORVOSCORE_CLASS_N], 1);
    EXPECT_EQ(s.matrix[ORVOSCORE_CLASS_N][ORVOSCORE_CLASS_O], 1);
    EXPECT_EQ(s.matrix[ORVOSCORE_CLASS_S][ORVOSCORE_CLASS_S], 1);
    EXPECT_EQ(s.matrix[ORVOSCORE_CLASS_O][ORVOSCORE_CLASS_V], 1);
    // QRS TP counts pairs of any classes: two N-N pairs, one V-N and one S-S make 4.
    EXPECT_EQ(s.qrs.tp, 4);
    EXPECT_EQ(s.qrs.fn, 1);
    EXPECT_EQ(s.qrs.fp, 1);
    EXPECT_EQ(s.veb.fn, 1);
    EXPECT_EQ(s.veb.fp, 1);
    // VEB sensitivity is 0/(0+1), since the only V was called N.
    EXPECT_DOUBLE_EQ(s.veb.sensitivity, 0.0);
    // 1 -> 2 (0.98 s against 1 s) and 4 -> 5; the missed beat breaks the others.
    EXPECT_EQ(s.rrIntervals, 2);
    // Only the first interval is off, by 0.02 s, so the RMS over the two intervals is
    // sqrt(0.0004/2).
    EXPECT_NEAR(s.rrErrorRms, std::sqrt(0.02 * 0.02 / 2), 1e-12);
    EXPECT_EQ(s.af.computed, 1);
    // Reference AF runs from 6 s to 8 s and the test's starts at 7 s, so they share 1 s.
    EXPECT_DOUBLE_EQ(s.af.overlapSeconds, 1.0);
    // The test file has no heart rates, so no heart-rate comparison is made.
    EXPECT_EQ(s.heartRate.computed, 0);
}

TEST_F(ScoringApi, DisagreementsComeInTimeOrder)
{
    const ORVOScoreOptions options = FromStart();
    const ScorePtr score(ORVOScoreFiles(reference().c_str(), test().c_str(), &options));
    // The three disagreements are V called N at 2 s, the missed N at 3 s and the extra V at 3.5 s.
    // They come in time order even though they are of different kinds.
    ASSERT_EQ(ORVOScoreDisagreementCount(score.get()), 3);
    ORVOScoreDisagreement d{};
    ASSERT_EQ(ORVOScoreGetDisagreement(score.get(), 0, &d), ORVOSCORE_OK);
    EXPECT_EQ(d.referenceTime, 2.0);
    // A disagreement keeps the WFDB code as well as the class; 5 is the code the class table below
    // maps to V.
    EXPECT_EQ(d.referenceCode, 5);
    EXPECT_EQ(d.testClass, ORVOSCORE_CLASS_N);
    ASSERT_EQ(ORVOScoreGetDisagreement(score.get(), 1, &d), ORVOSCORE_OK);
    EXPECT_EQ(d.referenceTime, 3.0);
    // A missing side has a NaN time and code 0.
    EXPECT_TRUE(std::isnan(d.testTime));
    EXPECT_EQ(d.testCode, 0);
    ASSERT_EQ(ORVOScoreGetDisagreement(score.get(), 2, &d), ORVOSCORE_OK);
    EXPECT_TRUE(std::isnan(d.referenceTime));
    EXPECT_EQ(d.referenceClass, ORVOSCORE_CLASS_O);
    EXPECT_EQ(d.testTime, 3.5);
    // Indices outside 0 to count-1 are refused with an argument error.
    EXPECT_EQ(ORVOScoreGetDisagreement(score.get(), 3, &d), ORVOSCORE_E_ARGUMENT);
    EXPECT_EQ(ORVOScoreGetDisagreement(score.get(), -1, &d), ORVOSCORE_E_ARGUMENT);
}

TEST_F(ScoringApi, JsonNamesEveryFigureAndWritesNullForEmptyDenominators)
{
    const ORVOScoreOptions options = FromStart();
    // Scoring the reference against itself makes the denominators with any beats give 1 or 0. The
    // VF/VT section, with no episodes, gives the null sensitivity.
    const ScorePtr score(ORVOScoreFiles(reference().c_str(), reference().c_str(), &options));
    const std::string json = Json(score.get());
    for (const char* part :
         {"\"from_s\": 0,", "\"to_s\": 8,", "\"match_window_s\": 0.15,", "\"qrs\": {", "\"tp\": 5,", "\"veb\": {",
          "\"tn\": 4,", "\"false_positive_rate\": 0\n", "\"sveb\": {", "\"sensitivity\": 1,", "\"matrix\": {",
          "\"N\": {\"N\": 3, \"S\": 0, \"V\": 0, \"F\": 0, \"Q\": 0, \"O\": 0}", "\"rr_error_rms_s\": 0,",
          "\"af_episodes\": {", "\"vf_vt_episodes\": {", "\"sensitivity\": null,"})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in\n" << json;
    // No heart-rate figures exist, so the key is left out rather than written as null.
    EXPECT_EQ(json.find("heart_rate"), std::string::npos);
    char small[8] = "unset";
    // A buffer too small gets back the length needed, without the zero, and is left untouched.
    EXPECT_EQ(ORVOScoreGetJson(score.get(), small, sizeof small), static_cast<int64_t>(json.size()));
    EXPECT_STREQ(small, "unset") << "nothing is written into a buffer too small";
    // Json passes null with size 0 to ask for the length. Null with size 5 is refused.
    EXPECT_EQ(ORVOScoreGetJson(score.get(), nullptr, 5), ORVOSCORE_E_ARGUMENT);
}

TEST_F(ScoringApi, ATestOfHeartRatesHasNoBeatSections)
{
    // The rows give a time and a heart rate and no beat labels, so no beats are compared, but
    // heart rates are.
    WriteText(dir().file("hr.csv"), "time_s,hr_bpm\n2,60\n4,60\n");
    const ORVOScoreOptions options = FromStart();
    const ScorePtr score(ORVOScoreFiles(reference().c_str(), dir().file("hr.csv").c_str(), &options));
    ASSERT_TRUE(score) << ORVOScoreLastError();
    ORVOScoreSummary s{};
    ORVOScoreGetSummary(score.get(), &s);
    EXPECT_EQ(s.beatsCompared, 0);
    EXPECT_EQ(s.heartRate.computed, 1);
    EXPECT_EQ(s.heartRate.compared, 1);
    const std::string json = Json(score.get());
    // The beat keys appear as null rather than missing.
    for (const char* part : {"\"qrs\": null", "\"matrix\": null", "\"rr_error_rms_s\": null", "\"heart_rate\": {"})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in\n" << json;
}

TEST_F(ScoringApi, OptionsOutOfRangeAreRefused)
{
    const double nan = std::nan("");
    // Each row puts one option out of its range: the start, the end, the match window or the
    // heart-rate window.
    const struct {
        const char* name;
        double from, to, window, hrWindow;
    } rows[] = {
        {"negative start", -1, 0, 0.15, 0},
        {"start not a number", nan, 0, 0.15, 0},
        {"end beyond the largest time", 0, 2e7, 0.15, 0},
        {"end before the start", 5, 4, 0.15, 0},
        {"no window", 0, 0, 0, 0},
        {"window over a second", 0, 0, 1.5, 0},
        {"infinite window", 0, 0, INFINITY, 0},
        {"heart-rate window over an hour", 0, 0, 0.15, 3601},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The aggregate follows the field order of ORVOScoreOptions: start, end, match window,
        // heart-rate window.
        const ORVOScoreOptions options{row.from, row.to, row.window, row.hrWindow};
        EXPECT_EQ(ORVOScoreFiles(reference().c_str(), test().c_str(), &options), nullptr);
        EXPECT_EQ(ORVOScoreLastErrorCode(), ORVOSCORE_E_RANGE);
        EXPECT_STRNE(ORVOScoreLastError(), "");
    }
}

TEST_F(ScoringApi, FailuresNameTheFile)
{
    const ORVOScoreOptions options = FromStart();
    // A failure leaves a code and a message naming the file for ORVOScoreLastErrorCode and
    // ORVOScoreLastError.
    EXPECT_EQ(ORVOScoreFiles(dir().file("none.csv").c_str(), test().c_str(), &options), nullptr);
    EXPECT_EQ(ORVOScoreLastErrorCode(), ORVOSCORE_E_OPEN);
    EXPECT_NE(std::string(ORVOScoreLastError()).find("none.csv"), std::string::npos);
    EXPECT_EQ(ORVOScoreFiles(nullptr, test().c_str(), &options), nullptr);
    EXPECT_EQ(ORVOScoreLastErrorCode(), ORVOSCORE_E_ARGUMENT);
    EXPECT_EQ(ORVOScoreGetSummary(nullptr, nullptr), ORVOSCORE_E_ARGUMENT);
    const ScorePtr score(ORVOScoreFiles(reference().c_str(), test().c_str(), &options));
    // A success clears the last error: the code is OK and the message is empty.
    EXPECT_EQ(ORVOScoreLastErrorCode(), ORVOSCORE_OK);
    EXPECT_STREQ(ORVOScoreLastError(), "");
}

TEST_F(ScoringApi, ReportHoldsThePageTheJsonAndEveryDisagreement)
{
    const ORVOScoreOptions options = FromStart();
    const ScorePtr score(ORVOScoreFiles(reference().c_str(), test().c_str(), &options));
    const std::string report = dir().file("report");
    ASSERT_EQ(ORVOScoreWriteReport(score.get(), report.c_str()), ORVOSCORE_OK) << ORVOScoreLastError();
    // score.json holds exactly the text ORVOScoreGetJson returns.
    EXPECT_EQ(ReadText(report + "/score.json"), Json(score.get()));
    // Times have six decimals. time_s is the reference time, else the test time. A missing side
    // leaves its time and label empty and has class O.
    EXPECT_EQ(ReadText(report + "/score-disagreements.csv"),
              "time_s,reference_time_s,test_time_s,reference,test,reference_class,test_class\n"
              "2.000000,2.000000,2.000000,V,N,V,N\n"
              "3.000000,3.000000,,N,,N,O\n"
              "3.500000,,3.500000,,V,O,V\n");
    const std::string page = ReadText(report + "/score.html");
    // Page rows show the BeatLabel and DisagreementKind texts.
    for (const char* part : {"<h2>Comparison matrix</h2>", "<td>V (V)</td><td>N (N)</td><td>V called N</td>",
                             "<td>missed</td>", "<td>extra</td>", "Atrial fibrillation episodes"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
}

TEST_F(ScoringApi, ReportIsNeverWrittenThroughAPlantedLinkOrIntoAFifo)
{
    const ORVOScoreOptions options = FromStart();
    const ScorePtr score(ORVOScoreFiles(reference().c_str(), test().c_str(), &options));
    const std::string report = dir().file("report");
    ASSERT_EQ(::mkdir(report.c_str(), 0755), 0);
    WriteText(dir().file("victim"), "keep");
    // A link planted at score.html must make the write fail and leave the file it points to
    // unchanged.
    ASSERT_EQ(::symlink(dir().file("victim").c_str(), (report + "/score.html").c_str()), 0);
    EXPECT_EQ(ORVOScoreWriteReport(score.get(), report.c_str()), ORVOSCORE_E_WRITE);
    EXPECT_EQ(ReadText(dir().file("victim")), "keep");
    // A FIFO without a reader fails at once rather than holding the call.
    ASSERT_EQ(::unlink((report + "/score.html").c_str()), 0);
    ASSERT_EQ(::unlink((report + "/score.json").c_str()), 0);
    // score.html is removed first, so the FIFO at score.json is what the write meets, and the
    // message must name score.json.
    ASSERT_EQ(::mkfifo((report + "/score.json").c_str(), 0644), 0);
    EXPECT_EQ(ORVOScoreWriteReport(score.get(), report.c_str()), ORVOSCORE_E_WRITE);
    EXPECT_NE(std::string(ORVOScoreLastError()).find("score.json"), std::string::npos) << ORVOScoreLastError();
    WriteText(dir().file("a-file"), "");
    // A report folder path that is a regular file cannot be made into a folder.
    EXPECT_EQ(ORVOScoreWriteReport(score.get(), dir().file("a-file").c_str()), ORVOSCORE_E_WRITE);
}

TEST(ScoringClasses, EveryWfdbBeatTypeHasItsClass)
{
    const struct {
        int code;
        int beatClass;
    } rows[] = {{1, ORVOSCORE_CLASS_N},
                {2, ORVOSCORE_CLASS_N},
                {3, ORVOSCORE_CLASS_N},
                {34, ORVOSCORE_CLASS_N},
                {11, ORVOSCORE_CLASS_N},
                {25, ORVOSCORE_CLASS_N},
                {8, ORVOSCORE_CLASS_S},
                {4, ORVOSCORE_CLASS_S},
                {7, ORVOSCORE_CLASS_S},
                {9, ORVOSCORE_CLASS_S},
                {35, ORVOSCORE_CLASS_S},
                {5, ORVOSCORE_CLASS_V},
                {10, ORVOSCORE_CLASS_V},
                {41, ORVOSCORE_CLASS_V},
                {6, ORVOSCORE_CLASS_F},
                {12, ORVOSCORE_CLASS_Q},
                {38, ORVOSCORE_CLASS_Q},
                {13, ORVOSCORE_CLASS_Q},
                {30, ORVOSCORE_CLASS_Q},
                {37, -1},
                {28, -1},
                {32, -1},
                {0, -1},
                {50, -1},
                {-3, -1}};
    // Each beat code maps to N, S, V, F or Q. The other codes listed, including 0, 50 and -3, give
    // -1.
    for (const auto& row : rows)
        EXPECT_EQ(ORVOScoreClassOf(row.code), row.beatClass) << row.code;
    EXPECT_STREQ(ORVOScoreClassName(ORVOSCORE_CLASS_O), "O");
    // Index 6 has no name: null comes back instead of text.
    EXPECT_EQ(ORVOScoreClassName(6), nullptr);
}

}  // namespace
}  // namespace orvo::test
