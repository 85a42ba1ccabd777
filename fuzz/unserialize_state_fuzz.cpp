// libFuzzer target: any bytes as a state chunk. Afterwards every parameter, binding and the editor
// scale must be within range, and a save of what was restored must load back to the same bytes.
#include "plog/Logger.h"
#include "plugin/Vesk.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, int a = 0, double b = 0.0) {
    std::fprintf(stderr, "vesk_unserialize_fuzz: %s (%d, %g)\n", what, a, b);
    std::abort();
}

void checkInvariants(const Vesk& v) {
    for (int i = 0; i < Vesk::ParamCount; ++i) {
        const iplug::IParam* p = v.GetParam(i);
        const double x = p->Value();
        if (!(x >= p->GetMin() && x <= p->GetMax())) fail("parameter out of range", i, x);
    }
    for (const auto& [cc, list] : v.ccMediator.mapper.ccMap()) {
        for (const plimo::midi_cc::Mapping& m : list) {
            if (m.param < 0 || m.param >= Vesk::ParamCount) fail("mapping names no parameter", cc, m.param);
            if (!(m.min >= 0.0 && m.min <= 1.0 && m.max >= 0.0 && m.max <= 1.0))
                fail("mapping range", m.param, m.min);
        }
    }
    const float scale = v.getUIScale();
    if (!(scale >= 0.0f && scale <= 20.0f)) fail("editor scale", 0, scale);
}

Vesk& instance() {
    static Vesk* v = [] {
        auto* p = new Vesk(iplug::InstanceInfo{});
        p->OnParamReset(iplug::kReset);
        plog::get<0>()->setMaxSeverity(plog::none); // log lines would only slow the run
        return p;
    }();
    return *v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vesk& v = instance();
    iplug::ByteChunk chunk;
    chunk.PutBytes(data, static_cast<int>(size));
    const int end = v.UnserializeState(chunk, 0);
    if (end < -1 || end > chunk.Size()) fail("result outside the chunk", end);
    checkInvariants(v);
    // the controller path with whatever map was read
    for (int cc = 0; cc < 128; cc += 9)
        v.HandleMidiMessage(iplug::IMidiMsg(0, 0xB0, static_cast<std::uint8_t>(cc), 127));
    v.OnIdleTick();
    checkInvariants(v);

    iplug::ByteChunk saved;
    if (!v.SerializeState(saved)) fail("save failed");
    if (v.UnserializeState(saved, 0) != saved.Size()) fail("a saved chunk does not load whole", saved.Size());
    iplug::ByteChunk again;
    v.SerializeState(again);
    if (!(again == saved)) fail("save, load, save differ", saved.Size(), again.Size());
    return 0;
}
