// score REFERENCE TEST: what the device under test reported, scored against
// what was played, beat by beat as ANSI/AAMI EC57 defines it (liborvo_scoring).
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "orvo_scoring.h"
#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/text_table.h"

namespace orvoctl {

namespace {

using K = ValueKind;

// Each rule gives the option, its value kind, its placeholder and unit, the lowest and highest
// value accepted, and its help line. The defaults named in the help text come from
// ORVOScoreDefaultOptions in RunScore, not from this table. --window's lower bound of 0.001 keeps
// the match window above zero.
const std::vector<OptionRule> kScoreOptions = {
    {"--from",
     K::Real,
     "S",
     "s",
     0,
     ORVOSCORE_MAX_TIME_S,
     {},
     "start of the test period (default 300: EC57's learning period)"},
    {"--to", K::Real, "S", "s", 0, ORVOSCORE_MAX_TIME_S, {}, "end of the test period (default: the end of the record)"},
    {"--window", K::Real, "S", "s", 0.001, ORVOSCORE_MAX_MATCH_WINDOW_S, {}, "match window (default 0.15)"},
    {"--hr-window", K::Real, "S", "s", 0, 3600, {}, "heart rates: seconds each averages (default: since the previous)"},
    {"--json", K::Flag, "", "", 0, 0, {}, "print the score as one JSON object"},
    {"--report",
     K::Text,
     "DIR",
     "",
     0,
     0,
     {},
     "write score.html (with strips), score.json and score-disagreements.csv into DIR"},
};

// Deleter for ScorePtr, so a score from ORVOScoreFiles goes to ORVOScoreFree however RunScore
// leaves, including by a throw from FailWithLastError.
struct ScoreFree {
    void operator()(ORVOScore* score) const { ORVOScoreFree(score); }
};
using ScorePtr = std::unique_ptr<ORVOScore, ScoreFree>;

// Turns the library's last error into an exception carrying its message: range and argument errors
// become a UsageError, like bad options, and every other code a DeviceError.
[[noreturn]] void FailWithLastError()
{
    const int code = ORVOScoreLastErrorCode();
    if (code == ORVOSCORE_E_RANGE || code == ORVOSCORE_E_ARGUMENT)
        throw UsageError(ORVOScoreLastError());
    throw DeviceError(ORVOScoreLastError());
}

// A ratio as a percentage with two decimals, e.g. 0.99734 gives 99.73; NaN or infinity prints as
// '-'.
std::string Percent(double ratio)
{
    return std::isfinite(ratio) ? Fixed(ratio * 100.0, 2) : "-";
}

std::string Value(double value, int decimals)
{
    return std::isfinite(value) ? Fixed(value, decimals) : "-";
}

// Rows are reference classes and columns are test classes, both in the library's class order; the
// cell where both are ORVOSCORE_CLASS_O prints '-' instead of a count.
void PrintMatrix(const ORVOScoreSummary& s)
{
    std::vector<TableRow> rows = {{"reference \\ test"}};
    for (int t = 0; t < ORVOSCORE_CLASSES; ++t)
        rows[0].push_back(ORVOScoreClassName(t));
    for (int r = 0; r < ORVOSCORE_CLASSES; ++r) {
        rows.push_back({ORVOScoreClassName(r)});
        for (int t = 0; t < ORVOSCORE_CLASSES; ++t)
            rows.back().push_back(r == t && r == ORVOSCORE_CLASS_O ? "-" : std::to_string(s.matrix[r][t]));
    }
    PrintTable(rows);
}

void PrintStatistics(const ORVOScoreSummary& s)
{
    std::vector<TableRow> rows = {{"", "TP", "FN", "FP", "TN", "Se %", "+P %", "FPR %"}};
    // negatives is true only for VEB, so the TN and FPR columns stay blank for QRS and SVEB.
    const auto add = [&](const char* name, const ORVOScoreStatistics& x, bool negatives) {
        rows.push_back({name, std::to_string(x.tp), std::to_string(x.fn), std::to_string(x.fp),
                        negatives ? std::to_string(x.tn) : "", Percent(x.sensitivity), Percent(x.positivePredictivity),
                        negatives ? Percent(x.falsePositiveRate) : ""});
    };
    add("QRS", s.qrs, false);
    add("VEB", s.veb, true);
    add("SVEB", s.sveb, false);
    PrintTable(rows);
    // rrErrorRms is in seconds; multiplying by 1000 prints milliseconds, e.g. 0.00412 s as 4.12
    // ms.
    std::printf("\nRMS RR-interval error %s ms over %lld intervals\n", Value(s.rrErrorRms * 1000.0, 2).c_str(),
                static_cast<long long>(s.rrIntervals));
}

void PrintEpisodes(const char* name, const ORVOScoreEpisodes& e)
{
    // Nothing is printed when computed is 0.
    if (e.computed == 0)
        return;
    std::printf("%s episodes: reference %lld (%lld detected, %s s), test %lld (%lld confirmed, %s s), overlap %s s; "
                "Se %s %%, +P %s %%, duration Se %s %%, duration +P %s %%\n",
                name, static_cast<long long>(e.referenceEpisodes), static_cast<long long>(e.detectedReferenceEpisodes),
                Fixed(e.referenceSeconds, 3).c_str(), static_cast<long long>(e.testEpisodes),
                static_cast<long long>(e.confirmedTestEpisodes), Fixed(e.testSeconds, 3).c_str(),
                Fixed(e.overlapSeconds, 3).c_str(), Percent(e.sensitivity).c_str(),
                Percent(e.positivePredictivity).c_str(), Percent(e.durationSensitivity).c_str(),
                Percent(e.durationPositivePredictivity).c_str());
}

void PrintHeartRate(const ORVOScoreHeartRate& h)
{
    if (h.computed == 0)
        return;
    std::printf("heart rate: %lld rates compared, mean error %s /min, mean absolute error %s /min, RMS error %s /min, "
                "largest error %s /min at %s s\n",
                static_cast<long long>(h.compared), Value(h.meanError, 2).c_str(),
                Value(h.meanAbsoluteError, 2).c_str(), Value(h.rmsError, 2).c_str(), Value(h.largestError, 2).c_str(),
                Value(h.largestErrorTime, 3).c_str());
}

void PrintScore(const ORVOScore* score, const std::string& reference, const std::string& test)
{
    ORVOScoreSummary s{};
    ORVOScoreGetSummary(score, &s);
    std::printf("reference %s\ntest %s\ntest period %.3f s to %.3f s, match window %.3f s\n", reference.c_str(),
                test.c_str(), s.fromSeconds, s.toSeconds, s.matchWindow);
    // The matrix, statistics and disagreement count print only when some beat was compared, while
    // the episode and heart-rate printers decide for themselves from computed.
    if (s.beatsCompared != 0) {
        std::printf("\n");
        PrintMatrix(s);
        std::printf("\n");
        PrintStatistics(s);
        std::printf("%lld disagreements\n", static_cast<long long>(ORVOScoreDisagreementCount(score)));
    }
    PrintEpisodes("AF", s.af);
    PrintEpisodes("VF/VT", s.vfvt);
    PrintHeartRate(s.heartRate);
}

void PrintJson(const ORVOScore* score)
{
    // The first call, without a buffer, gives the length the buffer is sized from, plus one byte
    // for the terminating NUL the second call writes; pop_back drops that NUL, so the string holds
    // only the JSON text.
    std::string json(static_cast<size_t>(ORVOScoreGetJson(score, nullptr, 0)) + 1, '\0');
    ORVOScoreGetJson(score, json.data(), static_cast<int64_t>(json.size()));
    json.pop_back();
    std::fputs(json.c_str(), stdout);
}

}  // namespace

// The options part is built from kScoreOptions, the same table ParseOptions checks against in
// RunScore.
std::string ScoreHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl score REFERENCE TEST [--from S] [--to S] [--window S] [--hr-window S] [--json]\n"
           "                     [--report DIR]\n\n"
           "Scores what the device under test reported (TEST) against what was played (REFERENCE),\n"
           "beat by beat as ANSI/AAMI EC57 defines it (docs/scoring.md): the comparison matrix, QRS,\n"
           "VEB and SVEB sensitivity and positive predictivity, the RMS RR-interval error, AF and\n"
           "VF/VT episodes when both mark rhythms, and heart-rate errors for a test of heart rates.\n"
           "Either file is a report folder of orvoctl run, a WFDB annotation file (rec.atr, with\n"
           "rec.hea beside it), NAME.hea, an EDF+ file or annotations.csv; a test may also be a CSV\n"
           "of time_s,label (WFDB mnemonics; times alone are N beats) or time_s,hr_bpm.\n"
           "With --report, score.html shows strips of the played recording around the first 20\n"
           "disagreements when it lies beside REFERENCE (a report folder, rec.hea, an EDF+ file),\n"
           "and a sequence report's page in DIR links the score.\n"
           "No device is needed.\n\noptions:\n" +
           OptionHelp(kScoreOptions) +
           "\nexamples:\n  orvoctl score hr-report monitor.csv --from 0\n"
           "  orvoctl score 100.atr 100.qrs --json\n";
}

int RunScore(const GlobalOptions& options)
{
    // Exactly two plain words are allowed, the reference first; option values are checked against
    // the rules in kScoreOptions.
    const ParsedOptions parsed = ParseOptions(options.args, kScoreOptions, "score");
    if (parsed.words().size() != 2)
        throw UsageError("score needs two files: orvoctl score REFERENCE TEST [OPTIONS]");
    const std::string& reference = parsed.words()[0];
    const std::string& test = parsed.words()[1];
    ORVOScoreOptions scoring;
    // Library defaults come first, so each numberOr keeps its default unless that option was
    // given.
    ORVOScoreDefaultOptions(&scoring);
    scoring.fromSeconds = parsed.numberOr("--from", scoring.fromSeconds);
    scoring.toSeconds = parsed.numberOr("--to", scoring.toSeconds);
    scoring.matchWindow = parsed.numberOr("--window", scoring.matchWindow);
    scoring.hrWindow = parsed.numberOr("--hr-window", scoring.hrWindow);
    const ScorePtr score(ORVOScoreFiles(reference.c_str(), test.c_str(), &scoring));
    if (!score)
        FailWithLastError();
    // The report is written before anything is printed, so a failed write throws without partial
    // score output.
    if (parsed.has("--report") && ORVOScoreWriteReport(score.get(), parsed.text("--report").c_str()) != ORVOSCORE_OK)
        FailWithLastError();
    if (parsed.has("--json"))
        PrintJson(score.get());
    else
        PrintScore(score.get(), reference, test);
    // The report's path is printed only in text mode, so --json output stays a single JSON object.
    if (parsed.has("--report") && !parsed.has("--json"))
        std::printf("report %s/score.html\n", parsed.text("--report").c_str());
    return kExitOk;
}

}  // namespace orvoctl
