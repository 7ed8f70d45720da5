// orvoctl score: a device's beats scored against the reference, as a table
// or JSON, with a report; usage, range and file errors with their exit codes.
// No device is needed.
#include <gtest/gtest.h>

#include <fstream>

#include "orvoctl_runner.h"
#include "temp_dir.h"

#ifdef ORVOCTL_WITH_SCORING

namespace orvo::test {
namespace {

// Each test gets a fresh TempDir holding four small annotation files, and any argument naming a
// .csv is turned into a path inside it, so no test touches the working folder.
class OrvoctlScore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the build produced no orvoctl binary, so every test here is skipped
        // rather than failed.
        if (OrvoctlPath().empty())
            GTEST_SKIP() << "this build has no orvoctl";
        // The beats are at 1 to 4 s, plus a row at 8 s whose label counts as no beat: the QRS
        // totals below cover four reference beats, yet the JSON test expects to_s 8.
        Write("reference.csv", "time_s,label\n1,N\n2,V\n3,N\n4,N\n8,(N\n");
        // With the default 0.15 s window, 1.02, 2 and 4 match, 3 is missed because 3.5 is 0.5 s
        // off, and 3.5 is extra, which gives QRS 3 1 1. A 0.6 s window pairs 3 with 3.5, which
        // gives 4 0 0.
        Write("test.csv", "time_s,label\n1.02,N\n2,N\n3.5,V\n4,N\n");
        Write("bad.csv", "time_s,label\n1,?!\n");
        // The file holds heart rates instead of beats, accepted only as the test file and refused
        // as the reference.
        Write("rates.csv", "time_s,hr_bpm\n2,60\n4,61\n");
    }
    // The temporary stream is closed at the end of the statement, so each file is complete before
    // SetUp returns.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_.file(name)) << text; }
    std::string File(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

TEST_F(OrvoctlScore, ExitCodesAndMessages)
{
    const struct {
        std::vector<std::string> args;  // after "score"; files by name in the test folder
        int exitCode;
        const char* out;
        const char* err;
    } rows[] = {
        {{"reference.csv", "test.csv", "--from", "0"}, 0, "QRS   3   1   1", ""},
        {{"reference.csv", "test.csv", "--from=0", "--window", "0.6"}, 0, "QRS   4   0   0", ""},
        {{"reference.csv", "rates.csv", "--from", "0"}, 0, "heart rate: 1 rates compared", ""},
        {{"reference.csv"}, 2, "", "score needs two files"},
        {{"reference.csv", "test.csv"}, 2, "", "EC57's learning period"},
        {{"reference.csv", "test.csv", "--from", "5", "--to", "4"}, 2, "", "holds nothing"},
        {{"reference.csv", "test.csv", "--window", "2"}, 2, "", "--window"},
        {{"reference.csv", "test.csv", "--from", "-1"}, 2, "", "--from"},
        {{"reference.csv", "test.csv", "--bogus"}, 2, "", "--bogus"},
        {{"reference.csv", "missing.csv", "--from", "0"}, 1, "", "missing.csv"},
        {{"reference.csv", "bad.csv", "--from", "0"}, 1, "", "bad.csv:2: '?!' is no WFDB annotation mnemonic"},
        {{"rates.csv", "test.csv", "--from", "0"}, 1, "", "heart rates can be the test, not the reference"},
    };
    // Usage errors exit 2, and unreadable or invalid files exit 1. missing.csv is mapped to a path
    // too but is never written.
    for (const auto& row : rows) {
        std::vector<std::string> args = {"score"};
        for (const auto& arg : row.args)
            args.push_back(arg.find(".csv") != std::string::npos ? File(arg) : arg);
        SCOPED_TRACE(testing::PrintToString(row.args));
        const ProcessResult result = RunOrvoctl(args);
        EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
        EXPECT_TRUE(Contains(result.out, row.out)) << result.out;
        EXPECT_TRUE(Contains(result.err, row.err)) << result.err;
    }
}

TEST_F(OrvoctlScore, JsonIsOneObjectWithTheNamedFields)
{
    const ProcessResult result =
        RunOrvoctl({"score", File("reference.csv"), File("test.csv"), "--from", "0", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The first and last characters pin the output to one JSON object followed by a newline.
    EXPECT_EQ(result.out.front(), '{');
    EXPECT_EQ(result.out.substr(result.out.size() - 2), "}\n");
    // The reference V at 2 s, called N, shows in the V row; the unmatched test V at 3.5 s shows in
    // the O row.
    for (const char* field : {"\"from_s\": 0,", "\"to_s\": 8,", "\"match_window_s\": 0.15,", "\"qrs\": {", "\"veb\": {",
                              "\"sveb\": {", "\"tn\": 2,", "\"false_positive_rate\": 0.3333333333333333",
                              "\"matrix\": {", "\"V\": {\"N\": 1, \"S\": 0, \"V\": 0, \"F\": 0, \"Q\": 0, \"O\": 0}",
                              "\"O\": {\"N\": 0, \"S\": 0, \"V\": 1, \"F\": 0, \"Q\": 0, \"O\": 0}",
                              "\"sensitivity\": null", "\"rr_error_rms_s\": 0.02,", "\"rr_intervals\": 1"})
        EXPECT_TRUE(Contains(result.out, field)) << field << " in\n" << result.out;
}

TEST_F(OrvoctlScore, ReportWritesThePageTheJsonAndTheDisagreements)
{
    // The folder name contains a space, so the path must reach orvoctl as one argument.
    const std::string report = File("report dir");
    const ProcessResult result =
        RunOrvoctl({"score", File("reference.csv"), File("test.csv"), "--from", "0", "--report", report});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "report " + report + "/score.html"));
    EXPECT_TRUE(Contains(ReadFile(report + "/score.html"), "V called N"));
    EXPECT_TRUE(Contains(ReadFile(report + "/score.json"), "\"qrs\": {"));
    EXPECT_EQ(Lines(ReadFile(report + "/score-disagreements.csv")).size(), 4u);
}

}  // namespace
}  // namespace orvo::test

#endif
