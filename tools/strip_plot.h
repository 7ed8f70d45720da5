// Draws a recording as a strip of ECG paper (SVG, in millimetres): a 1 mm and
// 5 mm grid, one band per channel with its scale printed and a calibration
// pulse, time marks every second and a mark at every pacing pulse. Every
// column of the drawing keeps the lowest and the highest sample in it, so a
// pulse of one sample stays visible.
#pragma once

#include <string>

#include "csv_reader.h"

namespace orvoctl {

struct StripOptions {
    double mmPerSecond = 25.0;
    double mmPerMillivolt = 10.0;  // of the main channel
    std::string title;
};

// Millimetres of the whole drawing across.
double StripWidthMm(const Recording& recording, const StripOptions& options);

// Throws DeviceError when the file cannot be written.
void WriteStripSvg(const Recording& recording, const StripOptions& options, const std::string& path);

}  // namespace orvoctl
