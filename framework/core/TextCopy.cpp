#include "framework/core/TextCopy.h"

#include <cstring>

namespace iplug {

void copyTextCut(char* dst, const char* text, int size) {
    if (!dst || size < 1) return;
    std::size_t n = text ? std::strlen(text) : 0;
    const auto room = static_cast<std::size_t>(size - 1);
    if (n > room) {
        n = room;
        // back up over continuation bytes to the start of the cut sequence
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n > 0) std::memcpy(dst, text, n);
    dst[n] = '\0';
}

} // namespace iplug
