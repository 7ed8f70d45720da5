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
constexpr double kRowGapMm = 10.0;  // between rows of a page: the time labels, and the grid kept in step
constexpr double kColumnMm = 0.2;   // one min/max pair per column
constexpr double kMarkMm = 3.0;     // pacing marks sit below the band's label
constexpr double kLabelMm = 3.5;
constexpr double kMarkBaselineMm = 1.5;  // labelled marks, above the band's bottom
constexpr double kMarkRowMm = 2.8;       // from one row of labelled marks to the next
constexpr int kMarkRows = 2;             // that fit below the trace's padding
constexpr double kCalibrationMm = 10.0;  // the DC channel's pulse height
constexpr double kMainCalibrationMv = 1.0;
// A short strip is widened to its title (3.5 mm sans-serif: about 2
// mm a character) and its speed line.
constexpr double kTitleCharacterMm = 2.0;
constexpr double kSpeedLineMm = 70.0;
constexpr double kTimeCharacterMm = 1.6;  // of the 2.5 mm time labels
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

// One row of a page: the samples it draws, and how far below the first row it lies.
struct Row {
    size_t first;
    size_t count;
    double shiftMm;
};

// Where everything lies: the bands of the first row, and the rows below it.
struct Layout {
    Band main;
    Band dc;
    bool withDc;
    size_t rowSamples;
    size_t rows;
    double rowPitch;   // mm from one row's top to the next
    double rowBottom;  // mm, of the first row's paper
    double width;
    double height;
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

// The calibration pulse counts as part of the trace, so that the band's
// padding keeps both clear of the band's label.
void PlaceBand(Band& band, double top)
{
    const auto [low, traceHigh] = Extent(*band.values);
    const double high = std::max(traceHigh, band.calibrationMv);
    const double span = (high - low) * band.mmPerMv;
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

// The grid under each row; the time labels lie on plain paper between the rows.
void Paper(SvgText& svg, const Layout& layout)
{
    svg.Print("<defs>\n"
              "<pattern id='grid-1mm' width='1' height='1' patternUnits='userSpaceOnUse'>"
              "<path d='M 1 0 L 0 0 0 1' fill='none' stroke='#f6c3c3' stroke-width='0.05'/></pattern>\n"
              "<pattern id='grid-5mm' width='5' height='5' patternUnits='userSpaceOnUse'>"
              "<rect width='5' height='5' fill='url(#grid-1mm)'/>"
              "<path d='M 5 0 L 0 0 0 5' fill='none' stroke='#e88a8a' stroke-width='0.15'/></pattern>\n"
              "</defs>\n");
    svg.Print("<rect width='%.2f' height='%.2f' fill='#fff8f6'/>\n", layout.width,
              layout.height - kTimeRowMm + kMarginMm);
    for (size_t row = 0; row < layout.rows; ++row)
        svg.Print("<rect class='grid' x='0' y='%.2f' width='%.2f' height='%.2f' fill='url(#grid-5mm)'/>\n",
                  kTitleMm + static_cast<double>(row) * layout.rowPitch, layout.width, layout.rowBottom - kTitleMm);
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

// The row's part of the trace as one path: per column its two extremes, each where it lies in time.
void Trace(SvgText& svg, const Band& band, const Row& row, const StripSamples& recording, const StripOptions& options)
{
    const std::vector<double>& values = *band.values;
    const double samplesPerColumn = std::max(1.0, recording.sampleRate * kColumnMm / options.mmPerSecond);
    const double x0 = TraceX(options);
    const size_t last = std::max(row.first, std::min(values.size(), row.first + row.count));
    svg.Print("<path class='trace' fill='none' stroke='#111' stroke-width='0.25' stroke-linejoin='round' d='");
    char command = 'M';
    for (double first = 0.0; first < static_cast<double>(last - row.first); first += samplesPerColumn) {
        const size_t begin = row.first + static_cast<size_t>(first);
        const size_t end = std::min(last, row.first + static_cast<size_t>(first + samplesPerColumn));
        size_t lowAt = begin, highAt = begin;
        for (size_t i = begin; i < end; ++i) {
            if (values[i] < values[lowAt])
                lowAt = i;
            if (values[i] > values[highAt])
                highAt = i;
        }
        for (size_t at : {std::min(lowAt, highAt), std::max(lowAt, highAt)}) {
            const double x = x0 + static_cast<double>(at - row.first) / recording.sampleRate * options.mmPerSecond;
            svg.Print("%c%.3f %.3f ", command, x, band.zeroY - values[at] * band.mmPerMv);
            command = 'L';
        }
    }
    svg.Print("'/>\n");
    svg.Print("<text class='scale' x='%.2f' y='%.2f' font-family='sans-serif' font-size='3'>%s  %s mm/mV</text>\n",
              kMarginMm, band.top + kLabelMm, band.name, FormatNumber(band.mmPerMv).c_str());
}

// At the whole seconds of the recording's time, wherever the row starts
// (a row that starts at 12.345 s is marked at 13, 14, ... s).
void TimeMarks(SvgText& svg, double startSeconds, double seconds, const StripOptions& options, double top,
               double bottom, double width)
{
    const double x0 = TraceX(options);
    const double end = startSeconds + seconds;
    // + 0.0: a strip starting at 0 s is marked "0 s", never "-0 s".
    for (double s = std::ceil(startSeconds - 1e-9) + 0.0; s <= end + 1e-9; s += 1.0) {
        const double x = x0 + (s - startSeconds) * options.mmPerSecond;
        svg.Print(
            "<line class='time-mark' x1='%.2f' y1='%.2f' x2='%.2f' y2='%.2f' stroke='#555' stroke-width='0.2'/>\n", x,
            top, x, bottom);
        // A label that would run off the paper ends at its mark instead.
        const std::string label = FormatNumber(s) + " s";
        const bool atEnd = x + 0.5 + kTimeCharacterMm * static_cast<double>(label.size()) > width;
        svg.Print("<text class='time' x='%.2f' y='%.2f' font-family='sans-serif' font-size='2.5'%s>%s</text>\n",
                  atEnd ? x - 0.5 : x + 0.5, bottom + 3.5, atEnd ? " text-anchor='end'" : "", label.c_str());
    }
}

void PacingMarks(SvgText& svg, const std::vector<size_t>& pulses, const Row& row, double sampleRate,
                 const StripOptions& options, double top)
{
    const double x0 = TraceX(options);
    for (size_t index : pulses) {
        if (index < row.first || index - row.first >= row.count)
            continue;
        const double x = x0 + static_cast<double>(index - row.first) / sampleRate * options.mmPerSecond;
        svg.Print("<path class='pacing-mark' d='M %.2f %.2f l -1 -2 h 2 z' fill='#1565c0'/>\n", x,
                  top + kLabelMm + kMarkMm);
    }
}

// The row a labelled mark is drawn in: by its time, the last row for one past the end.
size_t RowOf(const StripMark& mark, const StripSamples& recording, const Layout& layout)
{
    const double row = mark.seconds * recording.sampleRate / static_cast<double>(layout.rowSamples);
    if (!(row > 0.0))
        return 0;
    return row >= static_cast<double>(layout.rows - 1) ? layout.rows - 1 : static_cast<size_t>(row);
}

// Along the bottom of the band, row 0 lowest, clear of the trace (which keeps
// its padding).
void LabelledMarks(SvgText& svg, const StripSamples& recording, const StripOptions& options, const Layout& layout,
                   const Band& band, size_t rowIndex)
{
    const double x0 = TraceX(options);
    const double rowStart = static_cast<double>(rowIndex * layout.rowSamples) / recording.sampleRate;
    for (const auto& mark : options.marks) {
        if (RowOf(mark, recording, layout) != rowIndex)
            continue;
        const double x = x0 + (mark.seconds - rowStart) * options.mmPerSecond;
        const double row = std::clamp(mark.row, 0, kMarkRows - 1);
        svg.Print("<text class='annotation' x='%.2f' y='%.2f' font-family='sans-serif' font-size='2.2' "
                  "text-anchor='middle' %s>%s</text>\n",
                  x, band.top + band.height - kMarkBaselineMm - row * kMarkRowMm,
                  mark.highlight ? "fill='#c62828' font-weight='bold'" : "fill='#2e7d32'",
                  EscapeHtml(mark.text).c_str());
    }
}

size_t SamplesPerRow(double sampleRate, double rowSeconds)
{
    return std::max<size_t>(1, static_cast<size_t>(std::llround(rowSeconds * sampleRate)));
}

// A row on a page takes the whole recording's extents (the same bands in
// every row); one row alone is as long as the recording.
Layout Lay(const StripSamples& recording, const StripOptions& options)
{
    Layout layout{};
    layout.main = Band{"main channel", &recording.main, options.mmPerMillivolt, kMainCalibrationMv, 0, 0, 0};
    const double dcScale = DcScale(recording.dc);
    layout.dc = Band{"DC channel", &recording.dc, dcScale, kCalibrationMm / dcScale, 0, 0, 0};
    layout.withDc = !recording.dc.empty();
    PlaceBand(layout.main, kTitleMm);
    PlaceBand(layout.dc, layout.main.top + layout.main.height);
    layout.rowBottom = layout.withDc ? layout.dc.top + layout.dc.height : layout.main.top + layout.main.height;
    layout.rowPitch = layout.rowBottom - kTitleMm + kRowGapMm;
    layout.rows = StripRows(recording.main.size(), recording.sampleRate, options.rowSeconds);
    layout.rowSamples =
        layout.rows > 1 ? SamplesPerRow(recording.sampleRate, options.rowSeconds) : recording.main.size();
    const double seconds = static_cast<double>(layout.rowSamples) / recording.sampleRate;
    const double title = kTitleCharacterMm * static_cast<double>(options.title.size());
    layout.width =
        std::max(TraceX(options) + seconds * options.mmPerSecond, kMarginMm + std::max(title, kSpeedLineMm)) +
        kMarginMm;
    layout.height = layout.rowBottom + static_cast<double>(layout.rows - 1) * layout.rowPitch + kTimeRowMm;
    return layout;
}

Band Shifted(Band band, double mm)
{
    band.top += mm;
    band.zeroY += mm;
    return band;
}

void DrawRow(SvgText& svg, const StripSamples& recording, const StripOptions& options, const Layout& layout,
             const std::vector<size_t>& pulses, size_t index)
{
    const size_t first = index * layout.rowSamples;
    const Row row{first, std::min(layout.rowSamples, recording.main.size() - first),
                  static_cast<double>(index) * layout.rowPitch};
    const Band main = Shifted(layout.main, row.shiftMm);
    Calibration(svg, main, options);
    Trace(svg, main, row, recording, options);
    if (layout.withDc) {
        const Band dc = Shifted(layout.dc, row.shiftMm);
        Calibration(svg, dc, options);
        Trace(svg, dc, row, recording, options);
    }
    TimeMarks(svg, recording.startSeconds + static_cast<double>(first) / recording.sampleRate,
              static_cast<double>(row.count) / recording.sampleRate, options, kTitleMm + row.shiftMm,
              layout.rowBottom + row.shiftMm, layout.width);
    if (layout.withDc)
        PacingMarks(svg, pulses, row, recording.sampleRate, options, main.top);
    LabelledMarks(svg, recording, options, layout, main, index);
}

}  // namespace

size_t StripRows(size_t samples, double sampleRate, double rowSeconds)
{
    const double perRow = rowSeconds * sampleRate;
    if (!std::isfinite(perRow) || !(rowSeconds > 0.0) || !(sampleRate > 0.0) || perRow >= static_cast<double>(samples))
        return 1;
    const size_t rowSamples = SamplesPerRow(sampleRate, rowSeconds);
    return (samples + rowSamples - 1) / rowSamples;
}

double StripWidthMm(const StripSamples& recording, const StripOptions& options)
{
    return Lay(recording, options).width;
}

double StripHeightMm(const StripSamples& recording, const StripOptions& options)
{
    return Lay(recording, options).height;
}

std::string StripSvg(const StripSamples& recording, const StripOptions& options)
{
    const Layout layout = Lay(recording, options);
    const double width = layout.width;
    const double height = layout.height;

    SvgText svg;
    svg.Print("<svg xmlns='http://www.w3.org/2000/svg' width='%.2fmm' height='%.2fmm' viewBox='0 0 %.2f %.2f'>\n",
              width, height, width, height);
    Paper(svg, layout);
    svg.Print("<text class='title' x='%.2f' y='7' font-family='sans-serif' font-size='3.5'>%s</text>\n", kMarginMm,
              EscapeHtml(options.title).c_str());
    svg.Print("<text class='speed' x='%.2f' y='10.5' font-family='sans-serif' font-size='3'>%s mm/s, main %s mm/mV",
              kMarginMm, FormatNumber(options.mmPerSecond).c_str(), FormatNumber(layout.main.mmPerMv).c_str());
    if (layout.withDc)
        svg.Print(", DC %s mm/mV", FormatNumber(layout.dc.mmPerMv).c_str());
    svg.Print("</text>\n");
    const std::vector<size_t> pulses =
        layout.withDc ? FindPacingPulses(recording.dc, recording.sampleRate) : std::vector<size_t>{};
    for (size_t row = 0; row < layout.rows; ++row)
        DrawRow(svg, recording, options, layout, pulses, row);
    svg.Print("</svg>\n");
    return std::move(svg.text());
}

void WriteStripSvg(const StripSamples& recording, const StripOptions& options, const std::string& path)
{
    WriteFile(path, StripSvg(recording, options));
}

}  // namespace orvo::support
