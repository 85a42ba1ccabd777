// How the host runs an instance: rate, largest block, channel count, sample precision, buffer layout.
#pragma once

namespace veskhost {

struct ProcessConfig {
    double sampleRate = 48000.0;
    int maxBlock = 512;
    int channels = 2;
    int precision = 64; // 32 or 64 bit samples
    bool offline = true;
    bool inPlace = false; // the plug-in gets the same buffers for input and output
};

} // namespace veskhost
