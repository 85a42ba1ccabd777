// A key press: the virtual key code, the typed text (UTF-8) and the modifier keys.
#pragma once

#include <string>

namespace iplug::igraphics {

inline constexpr int kVK_BACK = 0x08;
inline constexpr int kVK_TAB = 0x09;
inline constexpr int kVK_RETURN = 0x0D;
inline constexpr int kVK_ESCAPE = 0x1B;

struct IKeyPress {
    IKeyPress(int vk = 0, std::string text = "") : VK(vk), utf8(std::move(text)) {}

    int VK = 0;
    std::string utf8; // empty for keys that type nothing
    bool S = false, C = false, A = false;
};

} // namespace iplug::igraphics
