#include "orvo_support/strip_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "orvo_support/html_text.h"
#include "orvo_support/number_text.h"
#include "orvo_support/output_file.h"
#include "orvo_support/pacing_marks.h"

namespace orvo::support {

namespace {

constexpr double kMarginMm = 5.0;
constexpr double kTitleMm = 12.0;
constexpr double kCalibrationSeconds = 0.2;  // width of the calibration pulse
constexpr double kTraceGapMm = 5.0;          // between the calibration pulse and the trace
constexpr double kMinBandMm = 30.0;
constexpr double kBandPaddingMm = 6.0;  // above and below a trace
constexpr double kDcTraceMm = 25.0;     // the DC trace is scaled to fit this
constexpr double kTimeRowMm = 8.0;
constexpr double kColumnMm = 0.2;  // one min/max pair per column
constexpr double kMarkMm = 3.0;    // pacing marks sit below the band's label
constexpr double kLabelMm = 3.5;
constexpr double kMarkBaselineMm = 1.5;  // labelled marks, above the band's bottom
constexpr double kMarkRowMm = 2.8;       // from one row of labelled marks to the next
constexpr int kMarkRows = 2;             // that fit below the trace's padding
constexpr double kCalibrationMm = 10.0;  // the DC channel's pulse height
constexpr double kMainCalibrationMv = 1.0;
// Scales offered for the DC channel, mm/mV, largest first.
constexpr double kDcScales[] = {20, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};

struct Band {
    const char* name;
    const std::vector<double>* values;
    double mmPerMv;
    double calibrationMv;
    double top;     // mm
    double height;  // mm
    double zeroY;   // mm of 0 mV
};

std::pair<double, double> Extent(const std::vector<double>& values)
{
    double low = 0.0, high = 0.0;  // 0 mV always in view
    for (double v : values) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {low, high};
}

double DcScale(const std::vector<double>& dc)
{
    const auto [low, high] = Extent(dc);
    for (double scale : kDcScales)
        if ((high - low) * scale <= kDcTraceMm)
            return scale;
    return kDcScales[std::size(kDcScales) - 1];
}

void PlaceBand(Band& band, double top)
{
    const auto [low, high] = Extent(*band.values);
    const double span = std::max((high - low) * band.mmPerMv, band.calibrationMv * band.mmPerMv);
    band.top = top;
    band.height = std::max(kMinBandMm, std::ceil((span + 2 * kBandPaddingMm) / 5.0) * 5.0);
    band.zeroY = top + kBandPaddingMm + (band.height - 2 * kBandPaddingMm - span) / 2.0 + high * band.mmPerMv;
}

double TraceX(const StripOptions& options)
{
    return kMarginMm + kCalibrationSeconds * options.mmPerSecond + kTraceGapMm;
}

// The drawing as it is written, printf-style.
class SvgText {
public:
    __attribute__((format(printf, 2, 3))) void Print(const char* format, ...)
    {
        char line[512];
        va_list arguments;
        va_start(arguments, format);
        const int length = std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        if (length < 0)
            return;
        if (static_cast<size_t>(length) < sizeof line) {
            text_.append(line, static_cast<size_t>(length));
            return;
        }
        std::string longer(static_cast<size_t>(length) + 1, '\0');
        va_start(arguments, format);
        std::vsnprintf(longer.data(), longer.size(), format, arguments);
        va_end(arguments);
        longer.pop_back();
        text_ += longer;
    }
    std::string& text() { return text_; }

private:
    std::string text_;
};

void Paper(SvgText& svg, double width, double top, double height)
{
    svg.Print("<defs>\n"
              "<pattern id='grid-1mm' width='1' height='1' patternUnits='userSpaceOnUse'>"
              "<path d='M 1 0 L 0 0 0 1' fill='none' stroke='#f6c3c3' stroke-width='0.05'/></pattern>\n"
              "<pattern id='grid-5mm' width='5' height='5' patternUnits='userSpaceOnUse'>"
              "<rect width='5' height='5' fill='url(#grid-1mm)'/>"
              "<path d='M 5 0 L 0 0 0 5' fill='none' stroke='#e88a8a' stroke-width='0.15'/></pattern>\n"
              "</defs>\n");
    svg.Print("<rect width='%.2f' height='%.2f' fill='#fff8f6'/>\n", width, top + height + kMarginMm);
    svg.Print("<rect class='grid' x='0' y='%.2f' width='%.2f' height='%.2f' fill='url(#grid-5mm)'/>\n", top, width,
              height);
}

void Calibration(SvgText& svg, const Band& band, const StripOptions& options)
{
    const double x0 = kMarginMm;
    const double x1 = x0 + kCalibrationSeconds * options.mmPerSecond;
    const double y = band.zeroY - band.calibrationMv * band.mmPerMv;
    svg.Print("<path class='calibration' d='M %.2f %.2f L %.2f %.2f L %.2f %.2f L %.2f %.2f' fill='none' "
              "stroke='#111' stroke-width='0.3'/>\n",
              x0, band.zeroY, x0, y, x1, y, x1, band.zeroY);
    svg.Print("<text x='%.2f' y='%.2f' font-family='sans-serif' font-size='2.5'>%s mV</text>\n", x0,
              std::max(y, band.zeroY) + 3.0, FormatNumber(band.calibrationMv).c_str());
}

// The trace as one path: per column its two extremes, each where it lies in time.
void Trace(SvgText& svg, const Band& band, const StripSamples& recording, const StripOptions& options)
{
    const std::vector<double>& values = *band.values;
    const double samplesPerColumn = std::max(1.0, recording.sampleRate * kColumnMm / options.mmPerSecond);
    const double x0 = TraceX(options);
    svg.Print("<path class='trace' fill='none' stroke='#111' stroke-width='0.25' stroke-linejoin='round' d='");
    char command = 'M';
    for (double first = 0.0; first < static_cast<double>(values.size()); first += samplesPerColumn) {
        const size_t begin = static_cast<size_t>(first);
        const size_t end = std::min(values.size(), static_cast<size_t>(first + samplesPerColumn));
        size_t lowAt = begin, highAt = begin;
        for (size_t i = begin; i < end; ++i) {
            if (values[i] < values[lowAt])
                lowAt = i;
            if (values[i] > values[highAt])
                highAt = i;
        }
        for (size_t at : {std::min(lowAt, highAt), std::max(lowAt, highAt)}) {
            const double x = x0 + static_cast<double>(at) / recording.sampleRate * options.mmPerSecond;
            svg.Print("%c%.3f %.3f ", command, x, band.zeroY - values[at] * band.mmPerMv);
            command = 'L';
        }
    }
    svg.Print("'/>\n");
    svg.Print("<text class='scale' x='%.2f' y='%.2f' font-family='sans-serif' font-size='3'>%s  %s mm/mV</text>\n",
              kMarginMm, band.top + kLabelMm, band.name, FormatNumber(band.mmPerMv).c_str());
}

// At the whole seconds of the recording's time, wherever the strip starts
// (a step that starts at 12.345 s is marked at 13, 14, ... s).
void TimeMarks(SvgText& svg, const StripSamples& recording, const StripOptions& options, double top, double bottom)
{
    const double seconds = static_cast<double>(recording.main.size()) / recording.sampleRate;
    const double x0 = TraceX(options);
    const double end = recording.startSeconds + seconds;
    for (double s = std::ceil(recording.startSeconds - 1e-9); s <= end + 1e-9; s += 1.0) {
        const double x = x0 + (s - recording.startSeconds) * options.mmPerSecond;
        svg.Print(
            "<line class='time-mark' x1='%.2f' y1='%.2f' x2='%.2f' y2='%.2f' stroke='#555' stroke-width='0.2'/>\n", x,
            top, x, bottom);
        svg.Print("<text x='%.2f' y='%.2f' font-family='sans-serif' font-size='2.5'>%s s</text>\n", x + 0.5,
                  bottom + 3.5, FormatNumber(s).c_str());
    }
}

void PacingMarks(SvgText& svg, const StripSamples& recording, const StripOptions& options, double top)
{
    const double x0 = TraceX(options);
    for (size_t index : FindPacingPulses(recording.dc, recording.sampleRate)) {
        const double x = x0 + static_cast<double>(index) / recording.sampleRate * options.mmPerSecond;
        svg.Print("<path class='pacing-mark' d='M %.2f %.2f l -1 -2 h 2 z' fill='#1565c0'/>\n", x,
                  top + kLabelMm + kMarkMm);
    }
}

// Along the bottom of the band, row 0 lowest, clear of the trace (which keeps
// its padding).
void LabelledMarks(SvgText& svg, const StripOptions& options, const Band& band)
{
    const double x0 = TraceX(options);
    for (const auto& mark : options.marks) {
        const double x = x0 + mark.seconds * options.mmPerSecond;
        const double row = std::clamp(mark.row, 0, kMarkRows - 1);
        svg.Print("<text class='annotation' x='%.2f' y='%.2f' font-family='sans-serif' font-size='2.2' "
                  "text-anchor='middle' %s>%s</text>\n",
                  x, band.top + band.height - kMarkBaselineMm - row * kMarkRowMm,
                  mark.highlight ? "fill='#c62828' font-weight='bold'" : "fill='#2e7d32'",
                  EscapeHtml(mark.text).c_str());
    }
}

}  // namespace

double StripWidthMm(const StripSamples& recording, const StripOptions& options)
{
    const double seconds = static_cast<double>(recording.main.size()) / recording.sampleRate;
    return TraceX(options) + seconds * options.mmPerSecond + kMarginMm;
}

std::string StripSvg(const StripSamples& recording, const StripOptions& options)
{
    const bool withDc = !recording.dc.empty();
    Band main{"main channel", &recording.main, options.mmPerMillivolt, kMainCalibrationMv, 0, 0, 0};
    const double dcScale = DcScale(recording.dc);
    Band dc{"DC channel", &recording.dc, dcScale, kCalibrationMm / dcScale, 0, 0, 0};
    PlaceBand(main, kTitleMm);
    PlaceBand(dc, main.top + main.height);
    const double paperBottom = withDc ? dc.top + dc.height : main.top + main.height;
    const double width = StripWidthMm(recording, options);
    const double height = paperBottom + kTimeRowMm;

    SvgText svg;
    svg.Print("<svg xmlns='http://www.w3.org/2000/svg' width='%.2fmm' height='%.2fmm' viewBox='0 0 %.2f %.2f'>\n",
              width, height, width, height);
    Paper(svg, width, kTitleMm, paperBottom - kTitleMm);
    svg.Print("<text class='title' x='%.2f' y='7' font-family='sans-serif' font-size='3.5'>%s</text>\n", kMarginMm,
              EscapeHtml(options.title).c_str());
    svg.Print("<text class='speed' x='%.2f' y='10.5' font-family='sans-serif' font-size='3'>%s mm/s, main %s mm/mV",
              kMarginMm, FormatNumber(options.mmPerSecond).c_str(), FormatNumber(main.mmPerMv).c_str());
    if (withDc)
        svg.Print(", DC %s mm/mV", FormatNumber(dc.mmPerMv).c_str());
    svg.Print("</text>\n");
    for (const Band* band : {&main, &dc}) {
        if (band == &dc && !withDc)
            continue;
        Calibration(svg, *band, options);
        Trace(svg, *band, recording, options);
    }
    TimeMarks(svg, recording, options, kTitleMm, paperBottom);
    if (withDc)
        PacingMarks(svg, recording, options, main.top);
    LabelledMarks(svg, options, main);
    svg.Print("</svg>\n");
    return std::move(svg.text());
}

void WriteStripSvg(const StripSamples& recording, const StripOptions& options, const std::string& path)
{
    WriteFile(path, StripSvg(recording, options));
}

}  // namespace orvo::support
