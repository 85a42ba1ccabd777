/*
 * Drives one Vesk.vst3 instance through its audio processor as a host would. The constructors set
 * the bus layout and processing setup, then activate and start processing, and the destructor
 * stops and deactivates. block() copies the input into float and double buffers, queues the
 * parameter changes, makes one process call at the chosen precision and returns the result as
 * doubles. The state helpers pass bytes through getState and setState on a memory stream, and
 * stateWithBinding splices a controller binding into saved bytes.
 */
#include "Vst3Render.h"

#include "host/vst3/MemoryStream.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace module_test {

// Deterministic test signal, rounded to float so both precisions see the same input.
Channels makeSignal(int channels, int frames, int seed) {
    Channels out(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames)));
    unsigned state = 12345u + static_cast<unsigned>(seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) {
            // One linear congruential step per sample, shared across channels in turn, so each
            // channel gets its own stretch of the sequence and a seed always gives the same
            // signal.
            state = state * 1664525u + 1013904223u;
            const double noise = (state >> 9) * (1.0 / 8388608.0) - 1.0;
            const double tone = std::sin(0.03 * (i + 1000 * seed) + c);
            // A double that holds a float value converts to float unchanged, so the 32-bit and
            // 64-bit paths start from identical samples; the magnitude stays at most 0.9.
            out[c][i] = static_cast<float>(0.6 * tone + 0.3 * noise);
        }
    return out;
}

ModuleRender::ModuleRender(const LoadedModule& module, double rate, int channels, int32 precision,
                           int maxBlock, FUnknown* context)
    : instance(module, context), channels(channels), precision(precision) {
    setUp(rate, maxBlock);
}

ModuleRender::ModuleRender(Vst::IComponent* created, double rate, int channels, int32 precision, int maxBlock)
    : instance(created), channels(channels), precision(precision) {
    setUp(rate, maxBlock);
}

void ModuleRender::setUp(double rate, int maxBlock) {
    // Bus layout and setupProcessing happen while inactive, then setActive, then setProcessing,
    // the order a VST3 processor expects.
    SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    EXPECT_EQ(instance.processor->setBusArrangements(&arr, 1, &arr, 1), kResultTrue);
    ProcessSetup setup{kRealtime, precision, maxBlock, rate};
    EXPECT_EQ(instance.processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(instance.component->setActive(true), kResultOk);
    EXPECT_EQ(instance.processor->setProcessing(true), kResultOk);
}

// Undoes the last two steps of setUp in reverse; the Instance member then terminates and releases.
ModuleRender::~ModuleRender() {
    instance.processor->setProcessing(false);
    instance.component->setActive(false);
}

Channels ModuleRender::block(const Channels& in, const std::vector<Change>& changes, bool inPlace) {
    // The block length comes from the first channel, and in must have at least channels entries of
    // that length.
    const int n = static_cast<int>(in[0].size());
    inputChanges.clear();
    for (const Change& c : changes) inputChanges.add(c.id, c.offset, c.value);
    outputChanges.clear();

    std::vector<std::vector<float>> in32(static_cast<std::size_t>(channels)), out32 = in32;
    // Outputs start at 99, which the test signal never reaches, so a sample the processor leaves
    // unwritten stands out.
    Channels in64 = in, out64(static_cast<std::size_t>(channels), std::vector<double>(in[0].size(), 99.0));
    std::vector<Sample32*> inPtr32, outPtr32;
    std::vector<Sample64*> inPtr64, outPtr64;
    for (int ch = 0; ch < channels; ++ch) {
        in32[ch].assign(in[ch].begin(), in[ch].end());
        out32[ch].assign(in[ch].size(), 99.0f);
        inPtr32.push_back(in32[ch].data());
        // In place, the output pointers are the input buffers, so the result is read back from
        // in32 or in64 below.
        outPtr32.push_back(inPlace ? in32[ch].data() : out32[ch].data());
        inPtr64.push_back(in64[ch].data());
        outPtr64.push_back(inPlace ? in64[ch].data() : out64[ch].data());
    }
    AudioBusBuffers inBus, outBus;
    inBus.numChannels = outBus.numChannels = channels;
    if (precision == kSample32) {
        inBus.channelBuffers32 = inPtr32.data();
        outBus.channelBuffers32 = outPtr32.data();
    } else {
        inBus.channelBuffers64 = inPtr64.data();
        outBus.channelBuffers64 = outPtr64.data();
    }
    ProcessData data;
    data.processMode = kRealtime;
    data.symbolicSampleSize = precision;
    data.numSamples = n;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    EXPECT_EQ(instance.processor->process(data), kResultOk);

    Channels out(static_cast<std::size_t>(channels));
    for (int ch = 0; ch < channels; ++ch) {
        if (precision == kSample32) {
            const std::vector<float>& src = inPlace ? in32[ch] : out32[ch];
            out[ch].assign(src.begin(), src.end());
        } else {
            out[ch] = inPlace ? in64[ch] : out64[ch];
        }
    }
    return out;
}

std::vector<uint8_t> saveState(Instance& inst) {
    veskhost::vst3::MemoryStream stream;
    EXPECT_EQ(inst.component->getState(&stream), kResultOk);
    return stream.bytes();
}

tresult loadState(Instance& inst, const std::vector<uint8_t>& bytes, int32 readChunk) {
    veskhost::vst3::MemoryStream stream(bytes);
    stream.setReadChunk(readChunk);
    return inst.component->setState(&stream);
}

// A state holding the binding {20: [{param 3, cc 20, 0.0, 1.0}]} and all parameters at default.
std::vector<uint8_t> stateWithBinding(const std::vector<uint8_t>& defaults) {
    // After the four version bytes, bytes 4 to 11 of defaults (the empty map's eight-byte count)
    // are dropped and the map written below takes their place.
    std::vector<uint8_t> out(defaults.begin(), defaults.begin() + 4); // version
    const auto put = [&out](const auto& v) {
        // Appends each value's raw bytes in host byte order and at its own size, so the int32 and
        // uint64 fields keep their widths.
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof(v));
    };
    // A map of one key, 20, holding one entry: param 3, cc 20, range 0.0 to 1.0.
    put(uint64_t{1});
    put(int32_t{20});
    put(uint64_t{1});
    put(int32_t{3});
    put(int32_t{20});
    put(0.0);
    put(1.0);
    out.insert(out.end(), defaults.begin() + 12, defaults.end()); // count, values, scale, bypass
    return out;
}

} // namespace module_test
