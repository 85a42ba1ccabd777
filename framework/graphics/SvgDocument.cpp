/*
 * Turns SVG bytes into a shared, read-only document that holds the librsvg handle and a size in
 * pixels; each failure logs a warning and returns null. The document owns the handle and releases
 * it in its destructor.
 */
#include "framework/graphics/SvgDocument.h"

#include "plog/Log.h"

#include <librsvg/rsvg.h>

namespace iplug::igraphics {

std::shared_ptr<const SvgDocument> SvgDocument::Parse(const unsigned char* data, std::size_t size,
                                                      const std::string& name) {
    // Null or zero-length data is refused before librsvg sees it.
    if (!data || size == 0) {
        PLOGW << "SVG " << name << " is empty";
        return nullptr;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(data, size, &error);
    if (!handle) {
        PLOGW << "SVG " << name << " failed to parse: " << (error ? error->message : "unknown error");
        // The error is freed only when it was set; the message above falls back to a fixed text
        // when it was not.
        if (error) g_error_free(error);
        return nullptr;
    }
    // At 72 dpi one point is one pixel, so physical units in the file give a definite pixel size.
    rsvg_handle_set_dpi(handle, 72.0);
    double w = 0.0, h = 0.0;
    // When the file gives no intrinsic pixel size, or a zero or NaN one, the logical extent of the
    // whole document laid out in a 100 x 100 viewport is used instead.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || !(w > 0.0) || !(h > 0.0)) {
        RsvgRectangle viewport{0.0, 0.0, 100.0, 100.0}, ink{}, logical{};
        if (rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, nullptr)) {
            w = logical.width;
            h = logical.height;
        }
    }
    // Still no positive size: the handle is released here, since no document will take ownership
    // of it.
    if (!(w > 0.0) || !(h > 0.0)) {
        PLOGW << "SVG " << name << " has no size";
        g_object_unref(handle);
        return nullptr;
    }
    return std::shared_ptr<const SvgDocument>(new SvgDocument(handle, w, h));
}

SvgDocument::~SvgDocument() { g_object_unref(mHandle); }

} // namespace iplug::igraphics
