// The VST 2.4 module's editor on a thread of its own, as hosts with a separate X11 thread run it: the
// editor thread opens, idles and closes the editor while the host's main thread reads and sets
// parameters and saves the state, and the audio thread processes. The idle tick moves to the editor's
// thread while the editor is open and back when it closes.
#include "host/SharedLibrary.h"
#include "tests/support/XvfbServer.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace vesk_test;

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

VstTimeInfo timeInfo{};
std::atomic<int> sizeWindowCalls{0};

VstIntPtr hostCallback(AEffect*, int opcode, int, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&timeInfo);
    case audioMasterSizeWindow: ++sizeWindowCalls; return 1;
    default: return 0;
    }
}

VstIntPtr call(AEffect* e, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
               float opt = 0.f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

} // namespace

TEST(Vst2EditorThreads, EditorThreadMainThreadAndAudioThreadAtOnce) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    XServer x;
    ASSERT_TRUE(x.Up());
    setenv("DISPLAY", x.Display(), 1);
    veskhost::SharedLibrary library{VESK_VST2_MODULE};
    auto entry = reinterpret_cast<Entry>(library.symbol("VSTPluginMain"));
    AEffect* e = entry(hostCallback);
    ASSERT_NE(e, nullptr);
    call(e, effOpen);
    call(e, effSetSampleRate, 0, 0, nullptr, 48000.f);
    call(e, effSetBlockSize, 0, 64);
    call(e, effMainsChanged, 0, 1);

    std::atomic<bool> done{false};
    std::atomic<int> openings{0};
    std::thread audio([&] {
        float in[2][64] = {}, out[2][64] = {};
        float* ins[2] = {in[0], in[1]};
        float* outs[2] = {out[0], out[1]};
        while (!done) e->processReplacing(e, ins, outs, 64);
    });
    std::thread editor([&] {
        for (int cycle = 0; cycle < 5; ++cycle) {
            if (call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{x.Parent()})) == 1) ++openings;
            for (int i = 0; i < 12; ++i) {
                call(e, effEditIdle);
                ERect* rect = nullptr;
                call(e, effEditGetRect, 0, 0, &rect);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            call(e, effEditClose);
        }
        done = true;
    });
    char text[64];
    for (int i = 0; !done; i = (i + 1) % e->numParams) {
        e->setParameter(e, i, 0.25f + 0.5f * static_cast<float>(i % 2));
        e->getParameter(e, i);
        call(e, effGetParamDisplay, i, 0, text);
        void* chunk = nullptr;
        if (i == 0) call(e, effGetChunk, 0, 0, &chunk);
    }
    editor.join();
    audio.join();
    EXPECT_EQ(openings.load(), 5);
    EXPECT_EQ(x.NChildren(x.Parent()), 0);
    call(e, effMainsChanged, 0, 0);
    call(e, effClose);
}
