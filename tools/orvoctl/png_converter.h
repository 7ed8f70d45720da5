// PNG pictures through an SVG renderer found at run time: rsvg-convert
// (Debian package librsvg2-bin), looked for on PATH.
#pragma once

#include <string>

namespace orvoctl {

// The full path of an executable of that name on PATH, or "".
std::string FindOnPath(const std::string& program);

// Throws DeviceError naming the package when there is no renderer.
void CheckPngRenderer();

// Renders svgPath into pngPath at dpi dots per inch. Throws DeviceError naming the package when
// there is no renderer, and when the renderer fails.
void ConvertSvgToPng(const std::string& svgPath, const std::string& pngPath, double dpi);

}  // namespace orvoctl
