// UTF-8 <-> UTF-16 conversion for the VST3 string fields.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <string>

namespace iplug::vst3 {

// Writes src as UTF-16 into dst (capacity n code units incl. the terminating zero); malformed bytes
// become U+FFFD. A surrogate pair that would not fit is left out.
void utf8ToUtf16(const char* src, Steinberg::char16* dst, std::size_t n);

// Reads a zero-terminated UTF-16 string of at most n code units; lone surrogates become U+FFFD.
std::string utf16ToUtf8(const Steinberg::char16* src, std::size_t n);

} // namespace iplug::vst3
