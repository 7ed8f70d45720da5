/*
 * Writes a score's report folder: score.json from the given text, score-disagreements.csv, SVG
 * strips around the first disagreements, and score.html, then links the folder from the sequence
 * page. Strips are drawn before the page is built because the page links to them: row N of the
 * table points to anchor strip-N, whose image is StripFileName(N-1). The matrix, statistics and
 * disagreement sections appear only when beats were compared. The episode and heart-rate sections
 * appear only when those were computed. Every cell goes through EscapeHtml.
 */
#include "scoring/score_report.h"

#include <cmath>
#include <cstdio>

#include "orvo_recordings.h"
#include "orvo_support/html_text.h"
#include "orvo_support/output_file.h"
#include "scoring/sequence_page.h"
#include "scoring/summary.h"

namespace orvo::score {

namespace {

std::string Fixed(double value, int decimals)
{
    // Non-finite values such as a NaN ratio print as "-". Fixed(0.12345, 2) gives "0.12".
    if (!std::isfinite(value))
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Percent(double ratio)
{
    // A ratio of 0.9876 prints as "98.76".
    return Fixed(ratio * 100.0, 2);
}

std::string Seconds(Nanos nanos)
{
    return Fixed(ToSeconds(nanos), 3);
}

// Each cell is HTML-escaped; header rows pass "th".
std::string Cells(std::initializer_list<std::string> cells, const char* tag = "td")
{
    std::string row = "<tr>";
    for (const auto& cell : cells)
        row += std::string("<") + tag + ">" + support::EscapeHtml(cell) + "</" + tag + ">";
    return row + "</tr>\n";
}

// The diagonal (the test agrees) shaded; O against O is no count.
std::string MatrixCell(int r, int t, int64_t count)
{
    if (r == ORVOSCORE_CLASS_O && t == ORVOSCORE_CLASS_O)
        return "<td>-</td>";
    return std::string(r == t ? "<td class='same'>" : "<td>") + std::to_string(count) + "</td>";
}

std::string MatrixTable(const ORVOScoreSummary& s)
{
    // Rows are the reference's classes and columns the test's, in class-number order.
    std::string html = "<table class='matrix'><tr><th>reference \\ test</th>";
    for (int t = 0; t < ORVOSCORE_CLASSES; ++t)
        html += std::string("<th>") + ORVOScoreClassName(t) + "</th>";
    html += "</tr>\n";
    for (int r = 0; r < ORVOSCORE_CLASSES; ++r) {
        html += std::string("<tr><th>") + ORVOScoreClassName(r) + "</th>";
        for (int t = 0; t < ORVOSCORE_CLASSES; ++t)
            html += MatrixCell(r, t, s.matrix[r][t]);
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

std::string StatisticsTable(const ORVOScoreSummary& s)
{
    std::string html = "<table>\n" + Cells({"", "TP", "FN", "FP", "TN", "Se %", "+P %", "FPR %"}, "th");
    // Only the VEB row has true negatives; for the others the TN and FPR cells stay blank.
    const auto row = [&](const char* name, const ORVOScoreStatistics& x, bool negatives) {
        html += Cells({name, std::to_string(x.tp), std::to_string(x.fn), std::to_string(x.fp),
                       negatives ? std::to_string(x.tn) : "", Percent(x.sensitivity), Percent(x.positivePredictivity),
                       negatives ? Percent(x.falsePositiveRate) : ""});
    };
    row("QRS", s.qrs, false);
    row("VEB", s.veb, true);
    row("SVEB", s.sveb, false);
    // The RMS is held in seconds and printed in milliseconds.
    return html + "</table>\n<p>RMS RR-interval error: " + Fixed(s.rrErrorRms * 1000.0, 2) + " ms over " +
           std::to_string(s.rrIntervals) + " intervals.</p>\n";
}

std::string EpisodeSection(const char* title, const ORVOScoreEpisodes& e)
{
    // A comparison that was not computed leaves no section at all. The reference row fills only
    // the sensitivity columns and the test row only the predictivity ones.
    if (e.computed == 0)
        return "";
    return std::string("<h2>") + title + " episodes</h2>\n<table>\n" +
           Cells({"", "episodes", "matched", "seconds", "Se %", "+P %", "duration Se %", "duration +P %"}, "th") +
           Cells({"reference", std::to_string(e.referenceEpisodes), std::to_string(e.detectedReferenceEpisodes),
                  Fixed(e.referenceSeconds, 3), Percent(e.sensitivity), "", Percent(e.durationSensitivity), ""}) +
           Cells({"test", std::to_string(e.testEpisodes), std::to_string(e.confirmedTestEpisodes),
                  Fixed(e.testSeconds, 3), "", Percent(e.positivePredictivity), "",
                  Percent(e.durationPositivePredictivity)}) +
           "</table>\n<p>Overlap " + Fixed(e.overlapSeconds, 3) + " s.</p>\n";
}

std::string HeartRateSection(const ORVOScoreHeartRate& h)
{
    if (h.computed == 0)
        return "";
    return "<h2>Heart rate</h2>\n<table>\n" +
           Cells({"rates compared", "mean error /min", "mean absolute error /min", "RMS error /min",
                  "largest error /min", "at s"},
                 "th") +
           Cells({std::to_string(h.compared), Fixed(h.meanError, 2), Fixed(h.meanAbsoluteError, 2),
                  Fixed(h.rmsError, 2), Fixed(h.largestError, 2), Fixed(h.largestErrorTime, 3)}) +
           "</table>\n";
}

// Rows with a strip link to it by their number.
std::string DisagreementRow(size_t index, const Disagreement& d, bool withStrip)
{
    // Numbering is 1-based and matches the strip-N ids that StripSection writes.
    const std::string number = std::to_string(index + 1);
    const std::string cells = Cells({Seconds(d.Time()), BeatLabel(d.referenceCode, d.referenceClass),
                                     BeatLabel(d.testCode, d.testClass), DisagreementKind(d)});
    const std::string first =
        withStrip ? "<td><a href='#strip-" + number + "'>" + number + "</a></td>" : "<td>" + number + "</td>";
    // Cells begins with "<tr>"; that prefix is cut off so the number or link cell can go first.
    return "<tr>" + first + cells.substr(std::string("<tr>").size());
}

std::string DisagreementSection(const std::vector<Disagreement>& disagreements, const DisagreementStrips& strips)
{
    std::string html = "<h2>Disagreements</h2>\n<p>" + std::to_string(disagreements.size()) +
                       " scored beats on which the files disagree, all in "
                       "<a href='score-disagreements.csv'>score-disagreements.csv</a>";
    // The page lists at most kDisagreementsOnPage rows, while the CSV holds every one.
    if (disagreements.size() > kDisagreementsOnPage)
        html += "; the first " + std::to_string(kDisagreementsOnPage) + " here";
    html += ".</p>\n<table>\n" + Cells({"#", "time s", "reference", "test", "what"}, "th");
    for (size_t i = 0; i < disagreements.size() && i < kDisagreementsOnPage; ++i)
        html += DisagreementRow(i, disagreements[i], i < strips.svgs.size() && !strips.svgs[i].empty());
    return html + "</table>\n";
}

std::string StripSection(const std::vector<Disagreement>& disagreements, const DisagreementStrips& strips,
                         const std::string& recording)
{
    if (disagreements.empty())
        return "";
    // With disagreements but no strips, the page gives the reason the drawing reported.
    if (strips.svgs.empty())
        return "<h2>Strips</h2>\n<p>No strips: " + support::EscapeHtml(strips.missing) + ".</p>\n";
    std::string html = "<h2>Strips</h2>\n<p>" + support::EscapeHtml(recording) + " around the first " +
                       std::to_string(strips.svgs.size()) +
                       " disagreements: along the bottom of the trace the reference's labels, above them the "
                       "test's (t:).</p>\n";
    // svgs holds one entry per disagreement from the first, so index i names both the strip and
    // its disagreement.
    for (size_t i = 0; i < strips.svgs.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const std::string what = Seconds(disagreements[i].Time()) + " s, " + DisagreementKind(disagreements[i]);
        if (strips.svgs[i].empty())
            html +=
                "<p id='strip-" + number + "'>" + number + ". " + what + ": the recording holds no samples here.</p>\n";
        else
            html += "<figure id='strip-" + number + "'><figcaption>" + number + ". " + what +
                    "</figcaption><div class='strip'><img src='" + StripFileName(i) +
                    "' alt='strip around disagreement " + number + "'></div></figure>\n";
    }
    return html;
}

std::string Page(const Comparison& c, const ORVOScoreSummary& s, const DisagreementStrips& strips,
                 const std::string& recording)
{
    // td.same shades the diagonal cells that MatrixCell marks.
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>Score of " + support::EscapeHtml(c.test) +
        "</title>\n<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin:0.5em 0}"
        "td,th{border:1px solid #999;padding:0.2em 0.6em;text-align:right}td.same{background:#e6f2e6}"
        "figure{margin:1em 0}.strip{overflow-x:auto}</style>\n"
        "</head><body>\n<h1>Beat-by-beat score (ANSI/AAMI EC57)</h1>\n<table>\n" +
        Cells({"reference", c.reference}) + Cells({"test", c.test}) +
        Cells({"test period", Seconds(c.from) + " s to " + Seconds(c.to) + " s"}) +
        Cells({"match window", Seconds(c.window) + " s"}) + "</table>\n";
    if (s.beatsCompared != 0)
        html += "<h2>Comparison matrix</h2>\n" + MatrixTable(s) + "<h2>Statistics</h2>\n" + StatisticsTable(s);
    html += EpisodeSection("Atrial fibrillation", s.af) +
            EpisodeSection("Ventricular flutter, fibrillation and tachycardia", s.vfvt) + HeartRateSection(s.heartRate);
    // Without compared beats, neither the disagreement list nor its strips are shown.
    if (s.beatsCompared != 0)
        html += DisagreementSection(c.disagreements, strips) + StripSection(c.disagreements, strips, recording);
    return html + "</body></html>\n";
}

std::string TimeField(const Disagreement& d, bool reference)
{
    // A side without a beat (class O) leaves its time empty; otherwise six decimals give
    // microseconds.
    const int beatClass = reference ? d.referenceClass : d.testClass;
    return beatClass == ORVOSCORE_CLASS_O ? "" : Fixed(ToSeconds(reference ? d.referenceTime : d.testTime), 6);
}

std::string DisagreementsCsv(const std::vector<Disagreement>& disagreements)
{
    std::string csv = "time_s,reference_time_s,test_time_s,reference,test,reference_class,test_class\n";
    for (const Disagreement& d : disagreements) {
        // A side without a beat leaves its mnemonic empty, because its code is 0.
        const auto mnemonic = [](int code, int beatClass) {
            return beatClass == ORVOSCORE_CLASS_O ? std::string() : std::string(ORVORecAnnotationCodeName(code));
        };
        csv += Fixed(ToSeconds(d.Time()), 6) + "," + TimeField(d, true) + "," + TimeField(d, false) + "," +
               mnemonic(d.referenceCode, d.referenceClass) + "," + mnemonic(d.testCode, d.testClass) + "," +
               ORVOScoreClassName(d.referenceClass) + "," + ORVOScoreClassName(d.testClass) + "\n";
    }
    return csv;
}

// The strips drawn now, and none left from an earlier score.
void WriteStrips(const DisagreementStrips& strips, const std::string& directory)
{
    for (size_t i = 0; i < kStripsOnPage; ++i) {
        const std::string path = directory + "/" + StripFileName(i);
        if (i < strips.svgs.size() && !strips.svgs[i].empty())
            support::WriteFile(path, strips.svgs[i]);
        else
            support::RemoveFile(path);
    }
}

}  // namespace

void WriteScoreReport(const Comparison& comparison, const ORVOScoreSummary& summary, const std::string& json,
                      const StripBeats& beats, const std::string& directory)
{
    // The folder must exist before any write. No strips are drawn when no beats were compared, and
    // the HTML is written after the files it links to.
    support::MakeFolder(directory);
    const DisagreementStrips strips =
        summary.beatsCompared != 0 ? DrawDisagreementStrips(beats, comparison.disagreements) : DisagreementStrips{};
    support::WriteFile(directory + "/score.json", json);
    support::WriteFile(directory + "/score-disagreements.csv", DisagreementsCsv(comparison.disagreements));
    WriteStrips(strips, directory);
    support::WriteFile(directory + "/score.html", Page(comparison, summary, strips, beats.recording));
    LinkFromSequencePage(directory, comparison.test);
}

}  // namespace orvo::score
