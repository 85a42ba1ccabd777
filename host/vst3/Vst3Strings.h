// Text helpers for VST3 records: UTF-16 and fixed 8-bit fields to and from UTF-8, class ids to hex.
#pragma once

#include <pluginterfaces/base/funknown.h>

#include <cstddef>
#include <string>

namespace veskhost::vst3 {

std::string toUtf8(const Steinberg::char16* text, size_t capacity);
// Writes `text` as terminated UTF-16 into `out`, cut at `capacity` - 1 code units.
void toUtf16(const std::string& text, Steinberg::char16* out, size_t capacity);
std::string fixedText(const char* text, size_t capacity);
std::string tuidToHex(const Steinberg::TUID id);

} // namespace veskhost::vst3
