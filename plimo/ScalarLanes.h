// One double in the form of the vector kernels' lane types, so a formula is written once for both.
#pragma once

#include <cmath>

struct ScalarLanes {
    using V = double;
    static V set1(double x) noexcept { return x; }
    static V add(V a, V b) noexcept { return a + b; }
    static V sub(V a, V b) noexcept { return a - b; }
    static V mul(V a, V b) noexcept { return a * b; }
    static V div(V a, V b) noexcept { return a / b; }
    // a < b ? a : b, as std::min(b, a)
    static V minOf(V a, V b) noexcept { return a < b ? a : b; }
    static bool less(V a, V b) noexcept { return a < b; }
    static bool lessEqual(V a, V b) noexcept { return a <= b; }
    static V select(bool mask, V yes, V no) noexcept { return mask ? yes : no; }
    static V tan(V v) noexcept { return std::tan(v); }
};
