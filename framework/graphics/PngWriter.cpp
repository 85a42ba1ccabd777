#include "framework/graphics/PngWriter.h"

#include "framework/graphics/CairoBackend.h"
#include "plog/Log.h"

#include <cairo.h>

#include <cmath>

namespace iplug::igraphics {

bool WritePng(IGraphics& ui, const std::string& path) {
    const int w = static_cast<int>(std::ceil(static_cast<float>(ui.Width()) * ui.GetTotalScale()));
    const int h = static_cast<int>(std::ceil(static_cast<float>(ui.Height()) * ui.GetTotalScale()));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    {
        CairoBackend backend(surface);
        ui.DrawAll(backend);
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        PLOGW << "could not write " << path << ": " << cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace iplug::igraphics
