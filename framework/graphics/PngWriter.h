// Draws a whole graphics context into an image at its draw scale and writes it as a PNG.
#pragma once

#include "framework/graphics/IGraphics.h"

#include <string>

namespace iplug::igraphics {

// The image is width x height design pixels times the draw scale, rounded up. False (with a warning
// record) when the file cannot be written.
bool WritePng(IGraphics& ui, const std::string& path);

} // namespace iplug::igraphics
