// plot FILE.csv --out FILE.svg|FILE.png: a recording on ECG paper.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "orvo_support/strip_plot.h"
#include "orvoctl/commands.h"
#include "orvoctl/csv_reader.h"
#include "orvoctl/errors.h"
#include "orvoctl/png_converter.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

using K = ValueKind;
using orvo::support::StripOptions;
using orvo::support::StripWidthMm;
using orvo::support::WriteStripSvg;

constexpr double kMillimetresPerInch = 25.4;
constexpr double kPngDpi = 200.0;          // 1 mm = 7.9 pixels: the 1 mm grid stays clear
constexpr double kMaxPngPixels = 32767.0;  // across, what renderers take

const std::vector<OptionRule> kPlotOptions = {
    {"--out", K::Text, "FILE", "", 0, 0, {}, "the picture: FILE.svg, or FILE.png (through rsvg-convert)"},
    {"--speed", K::Choice, "MM_S", "", 0, 0, {{"25", 25}, {"50", 50}}, "paper speed in mm/s (default 25)"},
    {"--gain", K::Choice, "MM_MV", "", 0, 0, {{"5", 5}, {"10", 10}, {"20", 20}}, "main channel in mm/mV (default 10)"},
    {"--start", K::Real, "S", "s", 0.0, 1e7, {}, "begin this many seconds into the recording"},
    {"--length", K::Real, "S", "s", 0.01, 1e7, {}, "draw this many seconds (default: to the end)"},
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void CutWindow(Recording& recording, const ParsedOptions& options)
{
    const size_t count = recording.main.size();
    const size_t first = static_cast<size_t>(options.numberOr("--start", 0.0) * recording.sampleRate);
    if (first >= count)
        throw UsageError("--start lies beyond the end of the recording (" +
                         std::to_string(count / recording.sampleRate) + " s)");
    size_t last = count;
    if (options.has("--length"))
        last = std::min(count, first + static_cast<size_t>(options.number("--length") * recording.sampleRate));
    recording.main = std::vector<double>(recording.main.begin() + first, recording.main.begin() + last);
    recording.dc = std::vector<double>(recording.dc.begin() + first, recording.dc.begin() + last);
    recording.startSeconds += first / recording.sampleRate;
}

}  // namespace

const std::vector<OptionRule>& PlotOptionRules()
{
    return kPlotOptions;
}

int RunPlot(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, kPlotOptions, "plot");
    if (parsed.words().size() != 1)
        throw UsageError("plot needs one recording: orvoctl plot FILE.csv --out FILE.svg|FILE.png");
    if (!parsed.has("--out"))
        throw UsageError("plot needs --out FILE.svg or --out FILE.png");
    const std::string input = parsed.words()[0];
    const std::string output = parsed.text("--out");
    const bool png = EndsWith(output, ".png");
    if (!png && !EndsWith(output, ".svg"))
        throw UsageError("--out must end in .svg or .png, not '" + output + "'");
    if (png)
        CheckPngRenderer();

    Recording recording = ReadRecording(input);
    CutWindow(recording, parsed);
    StripOptions strip;
    strip.mmPerSecond = parsed.numberOr("--speed", 25.0);
    strip.mmPerMillivolt = parsed.numberOr("--gain", 10.0);
    char title[512];
    std::snprintf(title, sizeof title, "%s: %.3f s from %.3f s, %s samples/s", input.c_str(),
                  recording.main.size() / recording.sampleRate, recording.startSeconds,
                  FormatNumber(recording.sampleRate).c_str());
    strip.title = title;
    if (!png) {
        WriteStripSvg(recording, strip, output);
        std::printf("wrote %s\n", output.c_str());
        return kExitOk;
    }
    if (StripWidthMm(recording, strip) / kMillimetresPerInch * kPngDpi > kMaxPngPixels)
        throw UsageError("the strip is too long for a PNG: draw part of it with --start and --length, or write an SVG");
    const std::string svgPath = output + ".svg.tmp";
    WriteStripSvg(recording, strip, svgPath);
    try {
        ProgressTicker ticker("rendering " + output);
        ConvertSvgToPng(svgPath, output, kPngDpi);
    } catch (...) {
        unlink(svgPath.c_str());
        throw;
    }
    unlink(svgPath.c_str());
    std::printf("wrote %s\n", output.c_str());
    return kExitOk;
}

}  // namespace orvoctl
