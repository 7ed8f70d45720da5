/*
 * Builds the run's index.html as one string and writes it at once. The page holds a title and
 * description, a summary table of timing, status and provenance, and a table with a row per step.
 * A section per step follows, with its strip chart when one was drawn. Every text from the
 * sequence, the status and the provenance passes through EscapeHtml. Step anchors and chart names
 * come from the step index and match StripFileName.
 */
#include "rhythms/report_html.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "orvo.h"
#include "orvo_support/html_text.h"
#include "orvo_support/output_file.h"

namespace orvo::rhy {

namespace {

// Example: 90 s recorded in 30 s of wall-clock time exceeds 1.5 x 30 = 45 and is noted as fast
// mode. max(wall, 1) keeps the threshold at 1.5 s or more for runs that took under a second.
constexpr double kFastShare = 1.5;  // streamed seconds per wall-clock second that only fast mode reaches

const char* const kStyle = "body{font-family:sans-serif;margin:2em;color:#222}"
                           "table{border-collapse:collapse;margin:1em 0}"
                           "td,th{border:1px solid #ccc;padding:0.3em 0.6em;text-align:left;vertical-align:top}"
                           "th{background:#f3f3f3}.strip{overflow-x:auto;border:1px solid #ddd;margin-bottom:2em}"
                           ".ok{color:#2e7d32}.stopped{color:#c62828}";

using support::EscapeHtml;

std::string Clock(std::time_t when)
{
    // 0 is the value of a step never started, so it reads as not played instead of the epoch.
    if (when == 0)
        return "not played";
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string Seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

int BeatsIn(const Plan& plan, double from, double to)
{
    int beats = 0;
    for (const auto& a : plan.annotations)
        beats += a.isBeat && a.onset >= from && a.onset < to;
    return beats;
}

void Summary(std::ostringstream& html, const ReportPage& page)
{
    // Only the status text complete is styled as ok; any other status reads as stopped.
    const bool complete = page.status == "complete";
    const double recorded = page.samples / kStreamRate;
    // Wall-clock seconds from the run's start to the moment the page is built.
    const double wall = std::difftime(std::time(nullptr), page.started);
    html << "<table class='summary'>"
         << "<tr><th>Run started</th><td>" << Clock(page.started) << "</td></tr>"
         << "<tr><th>Status</th><td class='" << (complete ? "ok" : "stopped") << "'>" << EscapeHtml(page.status)
         << "</td></tr>"
         << "<tr><th>Recorded</th><td>" << Seconds(recorded) << " s of " << Seconds(page.sequence.seconds) << " s ("
         << FormatNumber(kStreamRate) << " samples/s), in " << FormatNumber(wall) << " s of wall-clock time"
         << (recorded > kFastShare * std::max(wall, 1.0) ? " (faster than real time: the virtual simulator's fast mode)"
                                                         : "")
         << "</td></tr>"
         << "<tr><th>Beats annotated</th><td>" << BeatsIn(page.plan, 0.0, recorded) << "</td></tr>";
    // Provenance rows follow in the order Provenance built them.
    for (const auto& [label, value] : page.provenance)
        html << "<tr><th>" << EscapeHtml(label) << "</th><td>" << EscapeHtml(value) << "</td></tr>";
    html << "</table>\n"
         << "<p>Files: <a href='recording.edf'>recording.edf</a> (EDF+, signals ECG and DC in mV, annotations), "
            "<a href='recording.hea'>recording.hea</a> with recording.dat (WFDB, format 16) and "
            "<a href='recording.atr'>recording.atr</a> (WFDB annotations), "
            "<a href='annotations.csv'>annotations.csv</a>.</p>\n";
}

void StepTable(std::ostringstream& html, const ReportPage& page)
{
    html << "<h2>Steps</h2><table><tr><th>#</th><th>Start (s)</th><th>Length (s)</th><th>Kind</th><th>Name</th>"
            "<th>Parameters</th><th>Settings played</th><th>Label</th><th>Beats</th><th>Played at</th></tr>\n";
    for (size_t i = 0; i < page.sequence.steps.size(); ++i) {
        const Step& step = page.sequence.steps[i];
        // The # cell links to the anchor StepSections writes. Beats are counted over the step's
        // whole planned span, from its start to start plus length.
        html << "<tr><td><a href='#step-" << i + 1 << "'>" << i + 1 << "</a></td><td>" << Seconds(step.start)
             << "</td><td>" << Seconds(step.seconds) << "</td><td>" << (step.isFunction ? "function" : "rhythm")
             << "</td><td>" << EscapeHtml(step.name) << "</td><td>" << EscapeHtml(step.parameters) << "</td><td>"
             << EscapeHtml(step.effective) << "</td><td>" << EscapeHtml(step.label) << "</td><td>"
             << BeatsIn(page.plan, step.start, step.start + step.seconds) << "</td><td>" << Clock(page.stepStarted[i])
             << "</td></tr>\n";
    }
    html << "</table>\n";
}

void StepSections(std::ostringstream& html, const ReportPage& page)
{
    for (size_t i = 0; i < page.sequence.steps.size(); ++i) {
        const Step& step = page.sequence.steps[i];
        // The id step-N is the target of the step table's links.
        html << "<h3 id='step-" << i + 1 << "'>Step " << i + 1 << ": " << EscapeHtml(step.name)
             << (step.label.empty() ? "" : " &mdash; " + EscapeHtml(step.label)) << "</h3>\n<p>"
             << (step.isFunction ? "Output function " : "Rhythm ") << EscapeHtml(step.name) << ", played with "
             << EscapeHtml(step.effective) << ". From " << Seconds(step.start) << " s to "
             << Seconds(step.start + step.seconds) << " s of the recording; played at " << Clock(page.stepStarted[i])
             << ".</p>\n";
        // Only steps whose strip was drawn get an image, so a step that recorded no samples shows
        // text alone.
        if (page.stripWritten[i])
            html << "<div class='strip'><img src='" << StripFileName(i) << "' alt='strip chart of step " << i + 1
                 << "'></div>\n";
    }
}

}  // namespace

std::string StripFileName(size_t step)
{
    char name[32];
    // One-based and zero-padded to three digits: step index 0 gives step-001.svg. The chart is
    // written under this name and the page links to it.
    std::snprintf(name, sizeof name, "step-%03zu.svg", step + 1);
    return name;
}

void WriteReportPage(const ReportPage& page, const std::string& path)
{
    std::ostringstream html;
    // The sequence name serves as both the page title and its heading.
    html << "<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>" << EscapeHtml(page.sequence.name)
         << "</title><style>" << kStyle << "</style></head><body>\n<h1>" << EscapeHtml(page.sequence.name) << "</h1>\n";
    if (!page.sequence.description.empty())
        html << "<p>" << EscapeHtml(page.sequence.description) << "</p>\n";
    Summary(html, page);
    StepTable(html, page);
    StepSections(html, page);
    html << "</body></html>\n";
    support::WriteFile(path, html.str());
}

}  // namespace orvo::rhy
