// Counts heap allocations made on one thread while a scope is open, by standing in for malloc and its
// relatives in the whole process (a loaded module's calls included). Not available in sanitizer
// builds, whose runtime owns malloc.
#pragma once

namespace veskhost {

class AudioThreadAllocations {
public:
    static bool available();

    AudioThreadAllocations();  // starts counting on the calling thread
    ~AudioThreadAllocations(); // stops
    AudioThreadAllocations(const AudioThreadAllocations&) = delete;
    AudioThreadAllocations& operator=(const AudioThreadAllocations&) = delete;

    long count() const;
};

} // namespace veskhost
