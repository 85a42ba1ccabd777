// Counts the pixels in which two cairo images differ.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace vesk_test {

// Pixels whose bits under mask differ between two images of one size; -1 when the sizes differ.
inline int differingPixels(cairo_surface_t* a, cairo_surface_t* b, std::uint32_t mask = 0xffffffffu) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return -1;
    int n = 0;
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) +
                                                                y * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) +
                                                                y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x) n += ((ra[x] ^ rb[x]) & mask) != 0;
    }
    return n;
}

} // namespace vesk_test
