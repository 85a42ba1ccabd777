// Whole files of bytes: saved states.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veskhost {

// Throws HostError when the file cannot be read or is empty.
std::vector<uint8_t> readBytes(const std::string& path);
// Throws HostError when the file cannot be written.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace veskhost
