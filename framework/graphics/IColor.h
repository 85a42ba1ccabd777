// A colour: alpha, red, green, blue, each 0 to 255.
#pragma once

namespace iplug::igraphics {

struct IColor {
    int A = 255, R = 0, G = 0, B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

    // From hue, saturation, lightness and alpha, each 0..1 (hue as a share of the full turn); each
    // component is scaled by 255 and truncated. Values outside 0..1 are clamped, NaN counts as 0.
    static IColor FromHSLA(float h, float s, float l, float a = 1.f);

    bool operator==(const IColor&) const = default;
};

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};

} // namespace iplug::igraphics
