// Driving bound parameters from controllers allocates nothing on the audio thread in steady state.
#include "plimo/midi_cc/CCMediator.h"
#include "support/VeskFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk_test;

namespace {

// Sends a menu command the way the editor does: first the parameter selection, then the command
// tag, each with the four-byte index as payload.
void menu(Vesk& v, int tag, std::int32_t param) {
    v.HandleUIMessage(plimo::midi_cc::kMsgTagMidiCCSelectParam, 0, 4, &param);
    v.HandleUIMessage(tag, 0, 4, &param);
}

// Arms learn for the parameter, sends controller cc with value 0 on channel 1, and lets the idle
// tick complete the binding.
void learn(Vesk& v, int param, std::uint8_t cc) {
    menu(v, plimo::midi_cc::kMsgTagMidiCCLearn, param);
    v.HandleMidiMessage(iplug::IMidiMsg(0, 0xB0, cc, 0));
    v.OnIdleTick();
}

TEST(VeskMidiRealtime, ControllersDrivingBindingsAllocateNothing) {
    auto owned = makeReadyVesk();
    Vesk& plug = *owned;
    learn(plug, Vesk::ParamMix, 7);
    learn(plug, Vesk::ParamFltHz, 7); // two parameters on one controller
    learn(plug, Vesk::ParamOrder, 21);
    menu(plug, plimo::midi_cc::kMsgTagMidiCCInvert, Vesk::ParamOrder);
    std::vector<double> in[2], out[2];
    double* ins[2];
    double* outs[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(256, 0.0);
        out[c].assign(256, 0.0);
        ins[c] = in[c].data();
        outs[c] = out[c].data();
    }
    // One warm-up block runs before counting starts, so allocations made in the first block are
    // not measured.
    plug.ProcessBlock(ins, outs, 256);

    test_support::AllocationCounter counter;
    for (int b = 0; b < 500; ++b) {
        for (int i = 0; i < 256; ++i) in[0][i] = in[1][i] = std::sin(0.01 * (i + 256 * b));
        plug.HandleMidiMessage(iplug::IMidiMsg(0, 0xB0, 7, static_cast<std::uint8_t>(b % 128)));
        // This message is on channel 4 with a nonzero offset, yet it still drives controller 21,
        // which was learned on channel 1.
        plug.HandleMidiMessage(iplug::IMidiMsg(3, 0xB3, 21, static_cast<std::uint8_t>((b * 7) % 128)));
        plug.HandleMidiMessage(iplug::IMidiMsg(5, 0xB0, 99, 64));  // unbound
        plug.HandleMidiMessage(iplug::IMidiMsg(5, 0x90, 60, 100)); // not a controller
        plug.ProcessBlock(ins, outs, 256);
    }
    EXPECT_EQ(counter.count(), 0);
    // The last block sent 499 % 128 = 115, so mix ends at 115/127.
    EXPECT_DOUBLE_EQ(plug.GetParam(Vesk::ParamMix)->GetNormalized(), 499 % 128 / 127.0);
}

} // namespace
