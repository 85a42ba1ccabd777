// The open editor of each module under Xvfb, driven through the host library as a DAW drives it:
// host changes move the controls it shows, the about box keeps the host information across openings,
// and keys held with Ctrl or Alt type nothing into a text entry.
#include "support/ModuleEditorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk_test;

namespace {

// How a host change reaches the instance: a parameter point in a block (on the audio thread), the
// same in a block without samples (a parameter flush), or the host's set outside processing (VST3:
// the controller's setParamNormalized; CLAP: a parameter flush; VST 2.4: setParameter).
enum class Road { Block, EmptyBlock, HostSet };

TEST_F(ModuleEditor, HostChangesMoveTheControlTheOpenEditorShows) {
    const struct {
        Road road;
        const char* name;
    } roads[] = {{Road::Block, "block"}, {Road::EmptyBlock, "empty block"}, {Road::HostSet, "host set"}};
    constexpr double kValue = 0.9;
    for (const Module& m : kModules) {
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(m.name) + ", " + road.name);
            load(m, road.road != Road::HostSet);
            open();
            const std::vector<uint32_t> before = shown(layout().compKnob);
            ASSERT_FALSE(before.empty());
            if (road.road == Road::HostSet) {
                plugin->setParameter(Vesk::ParamCompressionAmnt, kValue);
            } else {
                process(road.road == Road::Block ? config.maxBlock : 0,
                        {change(Vesk::ParamCompressionAmnt, kValue)});
            }
            loop.runFor(std::chrono::milliseconds(200));
            EXPECT_NEAR(plugin->parameterValue(Vesk::ParamCompressionAmnt), kValue, 1e-6);
            const std::vector<uint32_t> after = shown(layout().compKnob);
            EXPECT_NE(after, before) << "the knob still shows the old value";
            // an editor opened afresh shows the value the same way
            reopen();
            EXPECT_EQ(shown(layout().compKnob), after);
            TearDown();
        }
    }
}

// A VST3 host whose context offers no run loop while the plug-in frame does: the open editor follows
// the host's changes all the same, the values and the controls a mode shows, as an editor opened afresh
// shows them.
TEST_F(ModuleEditor, Vst3EditorFollowsTheHostWithTheRunLoopOnlyOnThePlugFrame) {
    const struct {
        Road road;
        const char* name;
    } roads[] = {{Road::Block, "block"}, {Road::HostSet, "host set"}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        loadVst3WithRunLoopOnFrameOnly(road.road == Road::Block);
        open();
        const std::vector<uint32_t> knobBefore = shown(layout().compKnob);
        const std::vector<uint32_t> dryBefore = shown(layout().dryKnob);
        ASSERT_FALSE(knobBefore.empty());
        const std::vector<veskhost::HostEvent> changes = {change(Vesk::ParamCompressionAmnt, 0.9),
                                                          change(Vesk::ParamMixMode, 1.0)};
        if (road.road == Road::Block) {
            process(config.maxBlock, changes);
        } else {
            for (const veskhost::HostEvent& c : changes) plugin->setParameter(c.paramId, c.normalized);
        }
        loop.runFor(std::chrono::milliseconds(200));
        const std::vector<uint32_t> knob = shown(layout().compKnob);
        const std::vector<uint32_t> dry = shown(layout().dryKnob);
        EXPECT_NE(knob, knobBefore) << "the knob still shows the old value";
        EXPECT_NE(dry, dryBefore) << "the separate mix controls stay hidden";
        reopen();
        EXPECT_EQ(shown(layout().compKnob), knob);
        EXPECT_EQ(shown(layout().dryKnob), dry);
        TearDown();
    }
}

TEST_F(ModuleEditor, AboutBoxShowsTheHostInformationAfterAReopen) {
    for (const Module& m : kModules) {
        SCOPED_TRACE(m.name);
        load(m, true);
        process(config.maxBlock);
        const auto aboutRow = [&] {
            EXPECT_EQ(x->Run("xdotool " + at(layout().infoButton) + " click 1"), 0);
            loop.runFor(std::chrono::milliseconds(500)); // the click's animation, then the fade
            std::vector<uint32_t> row = shown(layout().hostSummary);
            EXPECT_EQ(x->Run("xdotool key Escape mousemove 1000 600"), 0);
            loop.runFor(std::chrono::milliseconds(50));
            return row;
        };
        open();
        const std::vector<uint32_t> first = aboutRow();
        ASSERT_FALSE(first.empty());
        reopen();
        EXPECT_EQ(aboutRow(), first) << "the reopened about box lost the sample rate and block size";
        // the row shows the values: another block size changes it
        process(config.maxBlock / 2);
        loop.runFor(std::chrono::milliseconds(50));
        EXPECT_NE(aboutRow(), first);
        TearDown();
    }
}

TEST_F(ModuleEditor, KeysHeldWithCtrlOrAltTypeNothing) {
    load(kModules[0], false);
    open();
    for (const char* shortcut : {"ctrl+a", "ctrl+s", "alt+5", "ctrl+alt+7"}) {
        SCOPED_TRACE(shortcut);
        ASSERT_EQ(x->Run("xdotool " + at(layout().cutoffValue) + " click 1"), 0);
        loop.runFor(std::chrono::milliseconds(50));
        // one command per key kind: xdotool's type takes every later word as text
        ASSERT_EQ(x->Run("xdotool type 12"), 0);
        ASSERT_EQ(x->Run(std::string("xdotool key ") + shortcut), 0);
        ASSERT_EQ(x->Run("xdotool type 00"), 0);
        ASSERT_EQ(x->Run("xdotool key Return"), 0);
        loop.runFor(std::chrono::milliseconds(50));
        EXPECT_NEAR(plugin->normalizedToPlain(Vesk::ParamFltHz, plugin->parameterValue(Vesk::ParamFltHz)),
                    1200.0, 0.01);
        plugin->setParameter(Vesk::ParamFltHz, 1.0);
    }
}

} // namespace
