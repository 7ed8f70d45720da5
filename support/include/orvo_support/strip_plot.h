// Draws a recording as a strip of ECG paper (SVG, in millimetres): a 1 mm and
// 5 mm grid, one band per channel with its scale printed and a calibration
// pulse, time marks every second, a mark at every pacing pulse and, when
// given, labelled marks (annotations) in one or two rows over the main
// channel. A recording without DC samples is drawn as the main channel alone. Every column of
// the drawing keeps the lowest and the highest sample in it, so a pulse of
// one sample stays visible. Given a row length, a longer recording is laid
// out as a page read like ECG paper: rows of that length one below the other,
// each with its own bands, calibration pulses, time marks and labels.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvo::support {

// The two channels of a recording at a constant rate.
struct StripSamples {
    double sampleRate = 0.0;  // samples/s
    double startSeconds = 0.0;
    std::vector<double> main;  // mV
    std::vector<double> dc;    // mV
};

struct StripMark {
    double seconds;          // from the start of the recording drawn
    std::string text;        // a few characters ("N", "V", "(AFIB")
    int row = 0;             // 0 along the bottom of the band, 1 the line above it
    bool highlight = false;  // drawn in red: a mark the strip is about
};

struct StripOptions {
    double mmPerSecond = 25.0;
    double mmPerMillivolt = 10.0;  // of the main channel
    double rowSeconds = 0.0;       // of each row of a page; 0: the whole recording in one row
    std::string title;
    std::vector<StripMark> marks;
};

// Millimetres of the whole drawing across and down.
double StripWidthMm(const StripSamples& recording, const StripOptions& options);
double StripHeightMm(const StripSamples& recording, const StripOptions& options);

// The rows the drawing takes: 1 without a row length, or for a recording that fits in one row.
size_t StripRows(size_t samples, double sampleRate, double rowSeconds);

// The SVG document.
std::string StripSvg(const StripSamples& recording, const StripOptions& options);

// Throws Error when the file cannot be written.
void WriteStripSvg(const StripSamples& recording, const StripOptions& options, const std::string& path);

}  // namespace orvo::support
