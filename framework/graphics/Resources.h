// The files embedded into the module at build time, found by file name.
#pragma once

#include <cstddef>

namespace iplug::igraphics {

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// The resource named name ("Roboto-Regular.ttf", "vesk_logo.svg", ...), nullptr when none is embedded
// under that name. Defined by the generated resource table the module links. Any thread.
const EmbeddedResource* FindEmbeddedResource(const char* name);

} // namespace iplug::igraphics
