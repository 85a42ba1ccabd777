// One program of a plug-in instance: its name, whether it was ever filled, and its state chunk.
#pragma once

#include "framework/core/ByteChunk.h"

#include <string>

namespace iplug {

struct PresetSlot {
    bool initialized = false;
    std::string name;
    ByteChunk chunk;
};

} // namespace iplug
