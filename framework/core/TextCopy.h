// Copies a UTF-8 text into a host's fixed-size buffer.
#pragma once

namespace iplug {

// Copies text into a buffer of size bytes, cut to fit with its terminator and never inside a UTF-8
// sequence; nothing for a null buffer or a size below 1. A null text copies as "".
void copyTextCut(char* dst, const char* text, int size);

} // namespace iplug
