// Renders audio through an instance of Vesk.vst3 with the module's own interfaces, as a host does.
#pragma once

#include "Vst3TestHost.h"
#include "host/vst3/ParameterChanges.h"

#include <cstdint>
#include <vector>

namespace module_test {

using Channels = std::vector<std::vector<double>>;

// One point of a parameter change in a block.
struct Change {
    Steinberg::Vst::ParamID id;
    Steinberg::int32 offset;
    double value;
};

inline constexpr Steinberg::Vst::ParamID kBypassId = 65536;
inline constexpr Steinberg::Vst::ParamID kFirstCCId = 65537;

// Deterministic test signal, rounded to float so both precisions see the same input.
Channels makeSignal(int channels, int frames, int seed);

// An instance set up for mono or stereo at one rate and precision, active and processing.
class ModuleRender {
public:
    ModuleRender(const LoadedModule& module, double rate, int channels, Steinberg::int32 precision,
                 int maxBlock, Steinberg::FUnknown* context = nullptr);
    // With a component the factory made (see Instance).
    ModuleRender(Steinberg::Vst::IComponent* created, double rate, int channels, Steinberg::int32 precision,
                 int maxBlock);
    ~ModuleRender();

    // Processes one block with the changes; in place when asked (outputs are the input buffers).
    Channels block(const Channels& in, const std::vector<Change>& changes, bool inPlace = false);

    Instance instance;
    int channels;
    Steinberg::int32 precision;
    veskhost::vst3::ParameterChanges inputChanges, outputChanges;

private:
    void setUp(double rate, int maxBlock);
};

// The state the component writes (getState), and a load of bytes through setState with a stream that
// hands out readChunk bytes per read (0: all at once).
std::vector<uint8_t> saveState(Instance& inst);
Steinberg::tresult loadState(Instance& inst, const std::vector<uint8_t>& bytes,
                             Steinberg::int32 readChunk = 0);

// A saved state with the controller binding {20: [{param 3 "order", cc 20, 0.0, 1.0}]} in place of an
// empty map (defaults: a state saved with no binding).
std::vector<uint8_t> stateWithBinding(const std::vector<uint8_t>& defaults);

} // namespace module_test
