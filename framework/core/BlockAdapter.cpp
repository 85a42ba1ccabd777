/*
 * Runs one host block through the processor. Process marks each channel's connections, then cuts
 * the block into pieces no longer than the prepared frame count. For each piece, processPiece
 * copies or widens the inputs into owned buffers, picks and zeroes the output pointers, runs or
 * bypasses the chain, and narrows 32-bit results back to the host. Only the constructor and
 * Prepare size the storage; Process reuses it.
 */
#include "framework/core/BlockAdapter.h"

#include "framework/core/IPlugProcessor.h"
#include "framework/core/ScopedFlushToZero.h"
#include "plog/Log.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace iplug {

// Clamped to at least 1 so the piece loop in Process always advances; a request for 0 frames gives
// 1.
BlockAdapter::BlockAdapter(int frames) : mFrames(std::max(frames, 1)), mStorage(allocate(mFrames)) {}

BlockAdapter::Storage BlockAdapter::allocate(int frames) {
    Storage storage;
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        storage.inputCopy[ch].assign(static_cast<std::size_t>(frames), 0.0);
        storage.outputScratch[ch].assign(static_cast<std::size_t>(frames), 0.0);
    }
    return storage;
}

bool BlockAdapter::Prepare(int maxFrames) {
    if (maxFrames <= 0) return false;
    if (maxFrames == mFrames) return true;
    try {
        // The new storage is built before it is assigned, so on bad_alloc both mStorage and
        // mFrames keep their old size.
        mStorage = allocate(maxFrames);
    } catch (const std::bad_alloc&) {
        PLOGE << "no memory for blocks of " << maxFrames << " frames";
        return false;
    }
    mFrames = maxFrames;
    return true;
}

void BlockAdapter::Process(IPlugProcessor& processor, const HostBlock& block, bool bypassed) {
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        processor.SetChannelConnections(kInput, ch, 1, connected(block.inputs, ch));
        processor.SetChannelConnections(kOutput, ch, 1, connected(block.outputs, ch));
    }
    // With nFrames 1000 and mFrames 512, this runs pieces of 512 and 488 frames at offsets 0 and
    // 512.
    for (int done = 0; done < block.nFrames;) {
        const int frames = std::min(block.nFrames - done, mFrames);
        processPiece(processor, block, done, frames, bypassed);
        done += frames;
    }
}

void BlockAdapter::processPiece(IPlugProcessor& processor, const HostBlock& block, int offset, int frames,
                                bool bypassed) {
    sample* in[kMaxChannels];
    sample* out[kMaxChannels];
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(sample);

    for (int ch = 0; ch < kMaxChannels; ++ch) {
        in[ch] = mStorage.inputCopy[ch].data();
        if (!connected(block.inputs, ch)) {
            std::memset(in[ch], 0, bytes);
        } else if (block.is64) {
            std::memcpy(in[ch], static_cast<const double*>(block.inputs.channels[ch]) + offset, bytes);
        } else {
            const float* src = static_cast<const float*>(block.inputs.channels[ch]) + offset;
            // 32-bit input is widened sample by sample into the 64-bit copy.
            for (int i = 0; i < frames; ++i) in[ch][i] = src[i];
        }
        // Only a connected 64-bit output matches the processing type, so the chain writes straight
        // into the host buffer; 32-bit and unconnected outputs go to scratch.
        const bool direct = block.is64 && connected(block.outputs, ch);
        out[ch] = direct ? static_cast<double*>(block.outputs.channels[ch]) + offset
                         : mStorage.outputScratch[ch].data();
        // Zeroed so that channels the processor leaves alone come out silent.
        std::memset(out[ch], 0, bytes);
    }

    if (bypassed) {
        for (int ch = 0; ch < kMaxChannels; ++ch) std::memcpy(out[ch], in[ch], bytes);
    } else {
        ScopedFlushToZero flushToZero;
        processor.ProcessBlock(in, out, frames);
    }

    // 64-bit outputs were already written in place, and unconnected 32-bit ones are skipped.
    if (!block.is64) {
        for (int ch = 0; ch < kMaxChannels; ++ch) {
            if (!connected(block.outputs, ch)) continue;
            float* dst = static_cast<float*>(block.outputs.channels[ch]) + offset;
            for (int i = 0; i < frames; ++i) dst[i] = static_cast<float>(out[ch][i]);
        }
    }
}

} // namespace iplug
