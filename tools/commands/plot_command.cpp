// plot PATH --out FILE.svg|FILE.png|FILE.pdf: any recording record-info reads (WFDB,
// EDF/EDF+/BDF, CSV), read through liborvo_recordings, on ECG paper with its
// beat annotations. Only the window drawn is read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "orvo_support/strip_plot.h"
#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/picture_converter.h"
#include "orvoctl/progress.h"
#include "orvoctl/record_options.h"
#include "orvoctl/recording_source.h"

namespace orvoctl {

namespace {

using K = ValueKind;
using orvo::support::StripHeightMm;
using orvo::support::StripMark;
using orvo::support::StripOptions;
using orvo::support::StripRows;
using orvo::support::StripSamples;
using orvo::support::StripWidthMm;
using orvo::support::WriteStripSvg;

constexpr double kMillimetresPerInch = 25.4;
constexpr double kPngDpi = 200.0;          // 1 mm = 7.9 pixels: the 1 mm grid stays clear
// The maximum PNG size, in pixels, in each direction.
constexpr double kMaxPngPixels = 32767.0;  // each way, what renderers take
constexpr double kRowMm = 250.0;           // of paper a row holds: 10 s at 25 mm/s
constexpr size_t kMaxRows = 30;            // on one page
// What one drawing reads into memory, each channel: 600 s of a 40000
// samples/s capture (192 MB a channel).
constexpr int64_t kMaxSamples = 24000000;
// Annotations with this code whose text starts with "+ " are drawn without that prefix. Other
// non-beat annotations with a nonzero code are left out.
constexpr int kRhythmCode = 28;

// Plot's own options come first, then record-info's rules are appended, so plot also takes the
// options that read a recording.
std::vector<OptionRule> MakePlotOptions()
{
    std::vector<OptionRule> rules = {
        {"--out",
         K::Text,
         "FILE",
         "",
         0,
         0,
         {},
         "the picture: FILE.svg, or FILE.png or FILE.pdf (through rsvg-convert)"},
        {"--speed", K::Choice, "MM_S", "", 0, 0, {{"25", 25}, {"50", 50}}, "paper speed in mm/s (default 25)"},
        {"--gain",
         K::Choice,
         "MM_MV",
         "",
         0,
         0,
         {{"5", 5}, {"10", 10}, {"20", 20}},
         "main channel in mm/mV (default 10)"},
        {"--start", K::Real, "S", "s", 0.0, 1e7, {}, "begin this many seconds into the recording"},
        {"--length", K::Real, "S", "s", 0.01, 1e7, {}, "draw this many seconds (default: to the end)"},
        {"--row", K::Real, "S", "s", 1.0, 60.0, {}, "seconds a row of the page holds (default 250 mm of paper)"},
        {"--signal", K::Text, "NAME|N", "", 0, 0, {}, "the main channel (default: ECG, else the first voltage)"},
    };
    const auto& read = RecordInfoOptionRules();
    rules.insert(rules.end(), read.begin(), read.end());
    return rules;
}

// Built on first call and kept for the life of the process, so a reference to it can be handed
// out.
const std::vector<OptionRule>& PlotRules()
{
    static const std::vector<OptionRule> rules = MakePlotOptions();
    return rules;
}

// Case-sensitive, so ".PNG" does not match ".png".
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The main channel: --signal, a signal named ECG, or the first voltage.
int MainSignal(const RecordingSource& source, const ParsedOptions& options)
{
    if (options.has("--signal")) {
        const int index = ORVORecFindSignal(source.handle(), options.text("--signal").c_str());
        if (index < 0)
            throw UsageError("--signal: " + source.path() + " has no signal '" + options.text("--signal") + "'");
        return index;
    }
    // Named candidates are tried in this order and taken only when in volts. An ECG signal not in
    // volts falls through to the first voltage signal.
    for (const char* name : {"ECG", "ECG_mV", "main_mV"}) {
        const int index = ORVORecFindSignal(source.handle(), name);
        if (index >= 0 && source.Signal(index).isVoltage != 0)
            return index;
    }
    for (int i = 0; i < source.info().signalCount; ++i)
        if (source.Signal(i).isVoltage != 0)
            return i;
    throw UsageError(source.path() + " holds no signal in volts to draw");
}

// The DC channel a capture carries (DC, DC_mV, dc_mV) at the main channel's rate; -1 when none.
int DcSignal(const RecordingSource& source, const ORVORecSignalInfo& main, int mainIndex)
{
    for (const char* name : {"DC", "DC_mV"}) {
        const int index = ORVORecFindSignal(source.handle(), name);
        // The DC channel must differ from the main one and share its rate, so both can be read
        // with the same sample indices.
        if (index >= 0 && index != mainIndex && source.Signal(index).rate == main.rate &&
            source.Signal(index).isVoltage != 0)
            return index;
    }
    return -1;
}

// Reads up to count samples from first, in millivolts. A negative result throws; a short read
// shrinks the vector to what came back, so callers must use its size.
std::vector<double> ReadWindow(const RecordingSource& source, int signal, int64_t first, int64_t count)
{
    std::vector<double> samples(static_cast<size_t>(count));
    const int64_t read =
        ORVORecReadMillivolts(const_cast<ORVORecord*>(source.handle()), signal, first, count, samples.data(), 0);
    if (read < 0)
        ThrowRecordingsFailure("cannot read " + source.path());
    samples.resize(static_cast<size_t>(read));
    return samples;
}

// The beats (by their mnemonic) and rhythm changes within the window.
std::vector<StripMark> Marks(const RecordingSource& source, double from, double seconds)
{
    std::vector<StripMark> marks;
    // Walks every annotation, skipping any that cannot be read or whose onset lies outside [from,
    // from + seconds).
    for (int64_t i = 0; i < source.info().annotationCount; ++i) {
        ORVORecAnnotation a{};
        if (ORVORecGetAnnotation(source.handle(), i, &a) != ORVOREC_OK || a.onset < from || a.onset >= from + seconds)
            continue;
        // Beats are labelled by their code's name, other annotations by their own text.
        std::string text = a.isBeat ? ORVORecAnnotationCodeName(a.code) : a.text;
        if (a.code == kRhythmCode && text.rfind("+ ", 0) == 0)
            text = text.substr(2);
        else if (!a.isBeat && a.code != 0)
            continue;
        // Onsets are made relative to the window's start.
        marks.push_back(StripMark{a.onset - from, text});
    }
    return marks;
}

// Uses --row when given. Otherwise it is 250 mm divided by the paper speed: 10 s at 25 mm/s, or 5
// s at 50 mm/s.
double RowSeconds(const ParsedOptions& options)
{
    return options.numberOr("--row", kRowMm / options.numberOr("--speed", 25.0));
}

// Refused before anything is read: a page of more rows than it holds.
void CheckRows(const RecordingSource& source, const ParsedOptions& options, double from, int64_t count, double rate)
{
    const double row = RowSeconds(options);
    const size_t rows = StripRows(static_cast<size_t>(count), rate, row);
    // When StripRows gives more than kMaxRows, the error names the longest length that fits, such
    // as 300 s for 10 s rows.
    if (rows <= kMaxRows)
        return;
    throw UsageError(source.path() + ": " + FormatNumber(static_cast<double>(count) / rate) + " s from " +
                     FormatNumber(from) + " s takes " + std::to_string(rows) + " rows of " + FormatNumber(row) +
                     " s, and a page holds " + std::to_string(kMaxRows) +
                     ": draw part of it with --length S (at most " + FormatNumber(static_cast<double>(kMaxRows) * row) +
                     " s) and --start S, or longer rows with --row S");
}

StripSamples ReadStrip(const RecordingSource& source, const ParsedOptions& options)
{
    const int mainIndex = MainSignal(source, options);
    const ORVORecSignalInfo main = source.Signal(mainIndex);
    const double duration = static_cast<double>(main.length) / main.rate;
    const double from = options.numberOr("--start", 0.0);
    if (from >= duration)
        throw UsageError("--start lies beyond the end of the recording (" + FormatNumber(duration) + " s)");
    // --length is clamped to what remains after --start.
    const double seconds = std::min(options.numberOr("--length", duration - from), duration - from);
    // Truncates toward zero. For example, --start 1.2345 at 250 samples/s gives 308.625, so the
    // window starts at sample 308.
    const auto first = static_cast<int64_t>(from * main.rate);
    const int64_t count =
        std::max<int64_t>(1, std::min(main.length - first, static_cast<int64_t>(seconds * main.rate)));
    // The row check uses the time of the first whole sample, not --start itself.
    CheckRows(source, options, static_cast<double>(first) / main.rate, count, main.rate);
    // At 40000 samples/s the limit is 600 s, which the message reports as the most --length can
    // draw.
    if (count > kMaxSamples)
        throw UsageError(source.path() + ": " + FormatNumber(static_cast<double>(count) / main.rate) + " s at " +
                         FormatNumber(main.rate) + " samples/s are " + std::to_string(count) +
                         " samples, and a drawing reads at most " + std::to_string(kMaxSamples) +
                         ": draw part of it with --length S (at most " +
                         FormatNumber(static_cast<double>(kMaxSamples) / main.rate) + " s)");
    StripSamples strip;
    strip.sampleRate = main.rate;
    // Aligned to a whole sample, so marks and the title use the start actually drawn.
    strip.startSeconds = static_cast<double>(first) / main.rate;
    strip.main = ReadWindow(source, mainIndex, first, count);
    // A recording without a DC channel is drawn as its main channel alone.
    const int dc = DcSignal(source, main, mainIndex);
    if (dc >= 0) {
        // Reads only as many DC samples as the main read returned.
        strip.dc = ReadWindow(source, dc, first, static_cast<int64_t>(strip.main.size()));
        // Pads a shorter DC read with zeros, so both vectors always have equal length.
        strip.dc.resize(strip.main.size(), 0.0);
    }
    return strip;
}

// What --out names: the SVG itself (none), or a picture rendered from it.
std::optional<PictureFormat> PictureOf(const std::string& output)
{
    // A null result means the SVG is written straight to the output path.
    if (EndsWith(output, ".png"))
        return PictureFormat::Png;
    if (EndsWith(output, ".pdf"))
        return PictureFormat::Pdf;
    if (EndsWith(output, ".svg"))
        return std::nullopt;
    throw UsageError("--out must end in .svg or .png or .pdf, not '" + output + "'");
}

// Through an SVG beside the picture, removed whatever the renderer does.
void RenderPicture(const StripSamples& recording, const StripOptions& strip, const std::string& output,
                   PictureFormat picture)
{
    if (picture == PictureFormat::Png) {
        // Millimetres to pixels at 200 dpi. A 4000 mm page gives 31496 pixels and passes; 4200 mm
        // gives 33071 and is refused.
        const double across = StripWidthMm(recording, strip) / kMillimetresPerInch * kPngDpi;
        const double down = StripHeightMm(recording, strip) / kMillimetresPerInch * kPngDpi;
        if (across > kMaxPngPixels || down > kMaxPngPixels)
            throw UsageError("the page is too large for a PNG (" + FormatNumber(std::ceil(across)) + " x " +
                             FormatNumber(std::ceil(down)) + " pixels at " + FormatNumber(kPngDpi) + " dpi, at most " +
                             FormatNumber(kMaxPngPixels) +
                             " each way): draw less of it with --start and --length, or write an SVG or a PDF");
    }
    // The temporary SVG sits beside the output, so out.png uses out.png.svg.tmp.
    const std::string svgPath = output + ".svg.tmp";
    WriteStripSvg(recording, strip, svgPath);
    // The temporary file is unlinked both when conversion throws (before rethrowing) and after it
    // succeeds.
    try {
        ProgressTicker ticker("rendering " + output);
        ConvertSvg(svgPath, output, picture, kPngDpi);
    } catch (...) {
        unlink(svgPath.c_str());
        throw;
    }
    unlink(svgPath.c_str());
}

}  // namespace

// Exposes the same static rule list that RunPlot parses with.
const std::vector<OptionRule>& PlotOptionRules()
{
    return PlotRules();
}

int RunPlot(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, PlotRules(), "plot");
    if (parsed.words().size() != 1)
        throw UsageError("plot needs one recording: orvoctl plot PATH --out FILE.svg|FILE.png|FILE.pdf");
    if (!parsed.has("--out"))
        throw UsageError("plot needs --out FILE.svg, --out FILE.png or --out FILE.pdf");
    const std::string input = parsed.words()[0];
    const std::string output = parsed.text("--out");
    // The extension and the renderer are checked before the recording is opened, so a bad --out or
    // missing renderer fails before any reading.
    const std::optional<PictureFormat> picture = PictureOf(output);
    if (picture)
        CheckRenderer(*picture);

    const RecordingSource source(input, parsed);
    const StripSamples recording = ReadStrip(source, parsed);
    StripOptions strip;
    // The marks window is the span actually read, taken from the sample count rather than from
    // --length.
    strip.marks =
        Marks(source, recording.startSeconds, static_cast<double>(recording.main.size()) / recording.sampleRate);
    strip.mmPerSecond = parsed.numberOr("--speed", 25.0);
    strip.mmPerMillivolt = parsed.numberOr("--gain", 10.0);
    strip.rowSeconds = RowSeconds(parsed);
    // snprintf truncates a title longer than 511 characters.
    char title[512];
    std::snprintf(title, sizeof title, "%s: %.3f s from %.3f s, %s samples/s", input.c_str(),
                  recording.main.size() / recording.sampleRate, recording.startSeconds,
                  FormatNumber(recording.sampleRate).c_str());
    strip.title = title;
    if (!picture)
        WriteStripSvg(recording, strip, output);
    else
        RenderPicture(recording, strip, output, *picture);
    std::printf("wrote %s\n", output.c_str());
    return kExitOk;
}

}  // namespace orvoctl
