/*
 * Renders every control of the graphics context into a new ARGB image surface through a Cairo back
 * end, then writes that surface to a PNG file.
 */
#include "framework/graphics/PngWriter.h"

#include "framework/graphics/CairoBackend.h"
#include "plog/Log.h"

#include <cairo.h>

namespace iplug::igraphics {

bool WritePng(IGraphics& ui, const std::string& path) {
    // the size the editor's window has at this scale
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ui.PixelWidth(), ui.PixelHeight());
    {
        // The back end is scoped so that it is gone before the surface is written and destroyed.
        CairoBackend backend(surface);
        ui.DrawAll(backend);
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    // Destroyed whether or not the write succeeded; only the status is kept for the check below.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        PLOGW << "could not write " << path << ": " << cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace iplug::igraphics
