// The buttons and modifier keys of a mouse event.
#pragma once

namespace iplug::igraphics {

struct IMouseMod {
    bool L = false, R = false;            // left / right button
    bool S = false, C = false, A = false; // shift, control, alt
};

} // namespace iplug::igraphics
