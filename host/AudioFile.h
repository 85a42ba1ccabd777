// Reading audio files and writing 64-bit float WAV files through libsndfile.
#pragma once

#include "host/AudioData.h"

#include <string>

namespace veskhost {

AudioData readAudioFile(const std::string& path);                     // throws HostError
void writeWavDouble(const std::string& path, const AudioData& audio); // throws HostError

} // namespace veskhost
