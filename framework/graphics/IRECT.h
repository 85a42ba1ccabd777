// A rectangle in design pixels: left, top, right, bottom, origin top left.
#pragma once

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

struct IRECT {
    float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

    float W() const { return R - L; }
    float H() const { return B - T; }
    float MW() const { return 0.5f * (L + R); }
    float MH() const { return 0.5f * (T + B); }
    // No area (also a rectangle with negative width or height).
    bool Empty() const { return !(R > L && B > T); }
    bool IsFinite() const {
        return std::isfinite(L) && std::isfinite(T) && std::isfinite(R) && std::isfinite(B);
    }

    bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
    bool Intersects(const IRECT& o) const {
        return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
    }
    // The smallest rectangle holding both; an empty side is left out.
    IRECT Union(const IRECT& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
    }
    IRECT Intersect(const IRECT& o) const {
        if (!Intersects(o)) return {};
        return {std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
    }
    IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
    IRECT GetPadded(float l, float t, float r, float b) const { return {L + l, T + t, R + r, B + b}; }
    IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }
    // The smallest rectangle on whole device pixels at scale that holds this one (design pixels).
    IRECT GetPixelAligned(float scale) const {
        const double s = scale;
        return {static_cast<float>(std::floor(L * s) / s), static_cast<float>(std::floor(T * s) / s),
                static_cast<float>(std::ceil(R * s) / s), static_cast<float>(std::ceil(B * s) / s)};
    }

    bool operator==(const IRECT&) const = default;
};

} // namespace iplug::igraphics
