/*
 * Converts hue, saturation, lightness and alpha to an IColor after clamping each input to 0..1.
 */
#include "framework/graphics/IColor.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {
float unit(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

// Wraps t into 0..1, then gives the piecewise-linear channel between p and q.
float hueToRgb(float p, float q, float t) {
    if (t < 0.f) t += 1.f;
    if (t > 1.f) t -= 1.f;
    if (t < 1.f / 6.f) return p + (q - p) * 6.f * t;
    if (t < 0.5f) return q;
    if (t < 2.f / 3.f) return p + (q - p) * (2.f / 3.f - t) * 6.f;
    return p;
}
} // namespace

IColor IColor::FromHSLA(float h, float s, float l, float a) {
    h = unit(h);
    s = unit(s);
    l = unit(l);
    a = unit(a);
    float r = l, g = l, b = l;
    if (s > 0.f) {
        // With l 0.5 and s 1, q is 1 and p is 0; hue 0 then gives red 1, green 0 and blue 0, which
        // is opaque red.
        const float q = l < 0.5f ? l * (1.f + s) : l + s - l * s;
        const float p = 2.f * l - q;
        r = hueToRgb(p, q, h + 1.f / 3.f);
        g = hueToRgb(p, q, h);
        b = hueToRgb(p, q, h - 1.f / 3.f);
    }
    // Components go in A, R, G, B order and are truncated, so an input of 1.0 gives 255.
    return {static_cast<int>(a * 255.f), static_cast<int>(r * 255.f), static_cast<int>(g * 255.f),
            static_cast<int>(b * 255.f)};
}

} // namespace iplug::igraphics
