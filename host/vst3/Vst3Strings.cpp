/*
 * Converts text between the UTF-16 units of VST3 string fields and UTF-8, reads bounded 8-bit
 * fields, and prints a 16-byte class id as hex. The readers stop at the first zero unit or at
 * capacity, whichever comes first, so a full field needs no terminator. The UTF-16 writer
 * terminates its output unless capacity is zero.
 */
#include "host/vst3/Vst3Strings.h"

#include <cstdio>

namespace veskhost::vst3 {

// Each surrogate pair becomes one code point, encoded in one to four bytes. A surrogate whose
// partner is missing within capacity becomes U+FFFD.
std::string toUtf8(const Steinberg::char16* text, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        uint32_t c = static_cast<uint16_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity) {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // For 0xD83D, 0xDE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD; // unpaired surrogate
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void toUtf16(const std::string& text, Steinberg::char16* out, size_t capacity) {
    if (capacity == 0) return;
    size_t n = 0;
    auto put = [&](uint32_t unit) {
        if (n + 1 >= capacity) return false;
        out[n++] = static_cast<Steinberg::char16>(unit);
        return true;
    };
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // A byte that cannot start a valid sequence advances only one byte and yields one U+FFFD,
        // so decoding resumes at the very next byte.
        i += valid ? static_cast<size_t>(length) : 1;
        if (!valid || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
        if (c >= 0x10000) {
            // A pair needs two units plus the terminator. If they do not fit, the loop stops
            // instead of writing half a pair.
            if (n + 2 >= capacity) break;
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else if (!put(c)) {
            break;
        }
    }
    out[n] = 0;
}

std::string fixedText(const char* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return std::string(text, n);
}

// Each byte becomes two uppercase hex digits, 32 in all. The three-char buffer holds the two
// digits and snprintf's terminator.
std::string tuidToHex(const Steinberg::TUID id) {
    std::string out;
    char digits[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<uint8_t>(id[i])));
        out += digits;
    }
    return out;
}

} // namespace veskhost::vst3
