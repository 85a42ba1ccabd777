/*
 * Converts between zero-terminated UTF-8 and the fixed-size UTF-16 buffers of VST3 string fields.
 * decodeUtf8 reads one validated code point at a time, and utf8ToUtf16 splits code points above
 * U+FFFF into surrogate pairs. utf8ToUtf16 writes into a bounded buffer and ends it with a zero
 * whenever the buffer is non-null and n is nonzero. utf16ToUtf8 joins surrogate pairs, turns lone
 * surrogates into U+FFFD, and encodes through appendUtf8.
 */
#include "framework/vst3/Utf16.h"

namespace iplug::vst3 {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i; malformed input gives U+FFFD.
char32_t decodeUtf8(const unsigned char* s, std::size_t& i) {
    // i moves past the lead byte even when it is malformed, so callers always progress.
    const unsigned char c = s[i++];
    if (c < 0x80) return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        // Covers stray continuation bytes and leads 0xF8 to 0xFF.
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // On a bad continuation byte i stays on it, so the next call decodes it as a lead of its
        // own.
        if ((s[i] & 0xC0) != 0x80) return kReplacement; // also stops at the terminating zero
        cp = (cp << 6) | (s[i++] & 0x3F);
    }
    // Indexed by extra, this rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so
    // it yields U+FFFD.
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// cp is at most 0x10FFFF here. Example: U+20AC takes the three-byte branch and gives E2, then
// 0x80|2 = 82, then 0x80|0x2C = AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

void utf8ToUtf16(const char* src, Steinberg::char16* dst, std::size_t n) {
    // A null src is read as an empty string.
    if (!dst || n == 0) return;
    std::size_t o = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(src ? src : "");
    std::size_t i = 0;
    while (s[i] != 0) {
        const char32_t cp = decodeUtf8(s, i);
        if (cp < 0x10000) {
            // o + 1 < n keeps one slot for the terminator, so with n = 1 only the zero is written.
            if (o + 1 >= n) break;
            dst[o++] = static_cast<Steinberg::char16>(cp);
        } else {
            // A pair needs two slots plus the terminator; if they do not fit, conversion stops
            // rather than write half a pair.
            if (o + 2 >= n) break;
            const char32_t v = cp - 0x10000;
            // Example: U+1F600 gives v = 0xF600, so the high unit is D800 + 0x3D = D83D and the
            // low unit is DC00 + 0x200 = DE00.
            dst[o++] = static_cast<Steinberg::char16>(0xD800 + (v >> 10));
            dst[o++] = static_cast<Steinberg::char16>(0xDC00 + (v & 0x3FF));
        }
    }
    dst[o] = 0;
}

std::string utf16ToUtf8(const Steinberg::char16* src, std::size_t n) {
    std::string out;
    if (!src) return out;
    // Reading stops at n units or the first zero, so an unterminated buffer is read up to n.
    for (std::size_t i = 0; i < n && src[i] != 0; ++i) {
        char32_t cp = static_cast<char16_t>(src[i]);
        // A high surrogate joins only with a low surrogate that also lies within n; otherwise it
        // falls to the replacement branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(src[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

} // namespace iplug::vst3
