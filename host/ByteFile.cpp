/*
 * Reads and writes whole files of bytes, reporting each failure as a HostError that names the
 * path.
 */
#include "host/ByteFile.h"

#include "host/HostError.h"

#include <fstream>
#include <iterator>

namespace veskhost {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("cannot read state file " + path);
    // The extra parentheses keep this from parsing as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw HostError("cannot read state file " + path);
    // An empty file counts as an error, so an empty state is never returned.
    if (bytes.empty()) throw HostError("state file " + path + " is empty");
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // close() comes before the check, so a failure while closing also sets the stream's failbit
    // and throws.
    out.close();
    if (!out) throw HostError("cannot write " + path);
}

} // namespace veskhost
