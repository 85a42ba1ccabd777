// Adapts the host's audio buffers of one block to the plug-in's ProcessBlock.
#pragma once

#include "framework/core/IPlugConstants.h"

#include <vector>

namespace iplug {

class IPlugProcessor;

// Marks the connected channels, copies the inputs (the chain runs in place in them, so host inputs are
// never written), converts 32-bit samples to and from the 64-bit processing type, runs the block in
// pieces of at most the prepared frames and wraps ProcessBlock in flush-to-zero. The buffers are sized
// on the main thread (construction, Prepare); the audio thread never grows them.
class BlockAdapter {
public:
    // One direction of the host's block: channel pointers to float (32-bit) or double (64-bit) samples.
    // A channel is connected when its index is below numChannels and its pointer is not null.
    struct Bus {
        void* const* channels = nullptr;
        int numChannels = 0;
    };
    struct HostBlock {
        Bus inputs;
        Bus outputs;
        bool is64 = false;
        int nFrames = 0;
    };

    // Allocates for blocks of frames (> 0) frames; throws std::bad_alloc. Main thread.
    explicit BlockAdapter(int frames);

    // Sizes the buffers for blocks of maxFrames frames; false, keeping the old size, when maxFrames is
    // not positive or memory runs out. Main thread, while the audio thread does not process.
    bool Prepare(int maxFrames);
    int PreparedFrames() const { return mFrames; }

    // Marks the connected channels on processor and runs the block through it (bypassed: the inputs
    // are copied to the outputs). Unconnected outputs are not written. Audio thread, no allocation.
    void Process(IPlugProcessor& processor, const HostBlock& block, bool bypassed);

private:
    struct Storage {
        std::vector<sample> inputCopy[kMaxChannels];
        std::vector<sample> outputScratch[kMaxChannels];
    };

    static Storage allocate(int frames);
    static bool connected(const Bus& bus, int ch) {
        return ch < bus.numChannels && bus.channels && bus.channels[ch];
    }
    void processPiece(IPlugProcessor& processor, const HostBlock& block, int offset, int frames,
                      bool bypassed);

    int mFrames = 0;
    Storage mStorage;
};

} // namespace iplug
