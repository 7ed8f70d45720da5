/*
 * Writes one run's report folder while samples stream in. The constructor refuses or clears an old
 * report, opens an EDF+ writer and a WFDB writer, and gives both every planned annotation. Append
 * feeds each block to both writers and buffers the start of every step for its strip chart. Finish
 * draws the last strip, closes an open VF episode, closes the writers, then writes annotations.csv
 * and index.html. written_ counts the samples sent, and Written() uses it to keep the CSV and the
 * counts to what was recorded.
 */
#include "rhythms/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "orvo_support/output_file.h"
#include "orvo_support/strip_plot.h"
#include "rhythms/error.h"
#include "rhythms/report_folder.h"
#include "rhythms/report_html.h"

namespace orvo::rhy {

namespace {

constexpr double kStripSeconds = 30.0;  // drawn of each step
constexpr int kCodeRhythm = 28;
constexpr int kCodeNoise = 14;
constexpr int kCodePace = 26;
constexpr int kCodeVfOn = 32;
constexpr int kCodeVfOff = 33;

ORVORecWriter* OpenWriter(const std::string& path)
{
    ORVORecWriter* writer = ORVORecWriterOpen(path.c_str());
    if (writer == nullptr)
        Fail(ORVORHY_E_WRITE, std::string("the recording: ") + ORVORecLastError());
    return writer;
}

void Check(int result, const char* what)
{
    if (result != ORVOREC_OK)
        Fail(ORVORHY_E_WRITE, std::string(what) + ": " + ORVORecLastError());
}

// What a strip chart shows of an annotation: beats and pacing pulses by
// their mnemonic, rhythm changes by their label, quality changes as ~.
std::string MarkText(const ORVORecAnnotation& a)
{
    // Beats, pacing pulses and noise marks show their code's mnemonic and rhythm changes show
    // their label text. Every other code, VF onsets and ends among them, gets an empty text and so
    // no mark.
    if (a.isBeat || a.code == kCodePace || a.code == kCodeNoise)
        return ORVORecAnnotationCodeName(a.code);
    if (a.code == kCodeRhythm)
        return a.text;
    return "";
}

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a
// line end, its quotes doubled. Line ends become spaces: the readers take a
// row per line.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string field = "\"";
    for (char c : text) {
        if (c == '"')
            field += '"';
        field += c == '\r' || c == '\n' ? ' ' : c;
    }
    return field + "\"";
}

}  // namespace

Report::Report(const Sequence& sequence, const Plan& plan, const ORVORhyRunOptions& options)
    : directory_(options.reportDirectory), sequence_(sequence), plan_(plan), started_(std::time(nullptr)),
      stepStarted_(sequence.steps.size(), 0), stripWritten_(sequence.steps.size(), false),
      provenance_(Provenance(sequence, options))
{
    const std::string& directory = directory_;
    PrepareFolder(directory, options.replace != 0);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        Fail(ORVORHY_E_WRITE, directory + ": " + error.message());
    edf_ = OpenWriter(directory + "/recording.edf");
    wfdb_ = OpenWriter(directory + "/recording.hea");
    // Every planned annotation reaches both writers before any sample, even those past the point
    // where a stopped run ends. Written() is what trims them for the CSV and the counts.
    for (const ORVORecAnnotation& a : plan.annotations) {
        Check(ORVORecWriterAnnotate(edf_, &a), "an annotation");
        Check(ORVORecWriterAnnotate(wfdb_, &a), "an annotation");
    }
}

Report::~Report()
{
    ORVORecWriterClose(edf_);
    ORVORecWriterClose(wfdb_);
}

void Report::Append(const double* main, const double* dc, int64_t count)
{
    Check(ORVORecWriterAppend(edf_, main, dc, count), "recording.edf");
    Check(ORVORecWriterAppend(wfdb_, main, dc, count), "recording.hea");
    // At most kStripSeconds x kStreamRate samples of each step are kept for its chart. The rest of
    // a longer step is recorded but not drawn.
    const auto stripLimit = static_cast<size_t>(kStripSeconds * kStreamRate);
    for (int64_t i = 0; i < count; ++i, ++written_) {
        // The first sample at or past the following step's start closes the current step's strip.
        // StepAt then finds, from the sample index, the step that holds this sample.
        if (written_ >= plan_.stepStarts[stripStep_ + 1]) {
            FlushStrip(stripStep_);
            stripStep_ = plan_.StepAt(written_);
        }
        if (stripMain_.size() < stripLimit) {
            stripMain_.push_back(main[i]);
            stripDc_.push_back(dc[i]);
        }
    }
}

void Report::StepStarted(size_t step, std::time_t when)
{
    // Only the first start time of a step is kept; 0 means the step has not been played yet.
    if (stepStarted_[step] == 0)
        stepStarted_[step] = when;
}

std::vector<ORVORecAnnotation> Report::Written() const
{
    // A planned annotation counts as written when its onset lies before written_ / kStreamRate,
    // the time of the first unsent sample. The VF ends added by CloseOpenEpisode follow them.
    const double end = written_ / kStreamRate;
    std::vector<ORVORecAnnotation> written;
    for (const ORVORecAnnotation& a : plan_.annotations)
        if (a.onset < end)
            written.push_back(a);
    written.insert(written.end(), closing_.begin(), closing_.end());
    return written;
}

int64_t Report::annotationsWritten() const
{
    return static_cast<int64_t>(Written().size());
}

int64_t Report::beatsWritten() const
{
    const std::vector<ORVORecAnnotation> written = Written();
    return std::count_if(written.begin(), written.end(), [](const ORVORecAnnotation& a) { return a.isBeat; });
}

// A run that ended during a ventricular fibrillation: its end goes on the
// last sample recorded, so that no reader takes the rest of the file as VF.
void Report::CloseOpenEpisode()
{
    // There is nothing to close when no sample was recorded, or when the whole plan was, since the
    // plan carries its own VF ends.
    if (written_ <= 0 || written_ >= plan_.samples)
        return;
    int open = 0;
    // Each VF onset adds one and each VF end subtracts one, so a positive total is an episode
    // still open when the run stopped.
    for (const ORVORecAnnotation& a : Written())
        open += a.code == kCodeVfOn ? 1 : a.code == kCodeVfOff ? -1 : 0;
    if (open <= 0)
        return;
    ORVORecAnnotation end{};
    // Example: with 1000 samples written the end goes on sample 999, at 999 / kStreamRate s.
    end.onset = static_cast<double>(written_ - 1) / kStreamRate;
    end.code = kCodeVfOff;
    Check(ORVORecWriterAnnotate(edf_, &end), "an annotation");
    Check(ORVORecWriterAnnotate(wfdb_, &end), "an annotation");
    // Kept so that Written(), and through it the CSV and the counts, include the added end.
    closing_.push_back(end);
}

void Report::FlushStrip(size_t step)
{
    // An empty buffer or an already drawn step writes nothing, so Finish may flush the step that
    // Append has just flushed.
    if (stripMain_.empty() || stripWritten_[step])
        return;
    support::StripSamples recording;
    recording.sampleRate = kStreamRate;
    recording.startSeconds = plan_.stepStarts[step] / kStreamRate;
    recording.main.swap(stripMain_);
    recording.dc.swap(stripDc_);
    support::StripOptions options;
    const Step& s = sequence_.steps[step];
    options.title =
        "Step " + std::to_string(step + 1) + ": " + s.name + (s.parameters.empty() ? "" : " (" + s.parameters + ")");
    const double from = recording.startSeconds;
    const double to = from + recording.main.size() / kStreamRate;
    // Marks are the annotations with a visible text whose onset falls in [from, to). Each is
    // placed in seconds from the strip's start.
    for (const ORVORecAnnotation& a : plan_.annotations) {
        const std::string text = MarkText(a);
        if (a.onset >= from && a.onset < to && !text.empty())
            options.marks.push_back({a.onset - from, text});
    }
    try {
        support::WriteStripSvg(recording, options, directory_ + "/" + StripFileName(step));
    } catch (const std::exception& error) {
        Fail(ORVORHY_E_WRITE, error.what());
    }
    stripWritten_[step] = true;
    stripMain_.clear();
    stripDc_.clear();
}

void Report::WriteAnnotationsCsv() const
{
    const std::string path = directory_ + "/annotations.csv";
    std::string csv = "time_s,sample,code,mnemonic,subtype,text\n";
    char row[96];
    for (const ORVORecAnnotation& a : Written()) {
        // The sample column is the onset rounded to the nearest sample: were the rate 250
        // samples/s, 1.5 s would be 375.
        std::snprintf(row, sizeof row, "%.6f,%lld,%d,", a.onset,
                      static_cast<long long>(std::llround(a.onset * kStreamRate)), a.code);
        csv += row + CsvField(ORVORecAnnotationCodeName(a.code)) + "," + std::to_string(a.subtype) + "," +
               CsvField(a.text) + "\n";
    }
    support::WriteFile(path, csv);
}

std::string Report::Finish(const std::string& status)
{
    FlushStrip(stripStep_);
    CloseOpenEpisode();
    // The members are cleared before closing so that the destructor does not close the writers a
    // second time.
    ORVORecWriter* edf = edf_;
    ORVORecWriter* wfdb = wfdb_;
    edf_ = wfdb_ = nullptr;
    const int edfResult = ORVORecWriterClose(edf);
    // The EDF error text is read before the WFDB close, which could replace the library's last
    // error.
    const std::string edfError = ORVORecLastError();
    const int wfdbResult = ORVORecWriterClose(wfdb);
    // Close failures are checked only when samples were written. With none, they are ignored and
    // the CSV and the page still follow.
    if (written_ > 0) {
        if (edfResult != ORVOREC_OK)
            Fail(ORVORHY_E_WRITE, "recording.edf: " + edfError);
        Check(wfdbResult, "recording.hea");
    }
    WriteAnnotationsCsv();
    ReportPage page{sequence_, plan_, started_, stepStarted_, stripWritten_, written_, status, provenance_};
    const std::string path = directory_ + "/index.html";
    WriteReportPage(page, path);
    return path;
}

}  // namespace orvo::rhy
