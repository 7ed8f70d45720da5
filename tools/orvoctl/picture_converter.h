// PNG and PDF pictures through an SVG renderer found at run time: rsvg-convert
// (Debian package librsvg2-bin), looked for on PATH.
#pragma once

#include <string>

namespace orvoctl {

enum class PictureFormat { Png, Pdf };

// The full path of an executable of that name on PATH, or "".
std::string FindOnPath(const std::string& program);

// Throws DeviceError naming the package when there is no renderer.
void CheckRenderer(PictureFormat format);

// Renders svgPath into picturePath; a PNG at dpi dots per inch, a PDF at the SVG's own size. Throws
// DeviceError naming the package when there is no renderer, and when the renderer fails.
void ConvertSvg(const std::string& svgPath, const std::string& picturePath, PictureFormat format, double dpi);

}  // namespace orvoctl
