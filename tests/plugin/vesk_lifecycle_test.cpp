// Construction, configuration, parameter table, the reset report, processing restarts and the refresh poll.
#include "support/VeskFixture.h"

#include "framework/graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace vesk_test;

namespace {

// Numbers come from a count that only grows: a and b are destroyed before c is built, yet c takes
// first + 2, so a destroyed instance's number is not handed out again.
TEST(VeskLifecycle, InstancesAreNumberedInConstructionOrder) {
    Vesk before{iplug::InstanceInfo{}};
    // The start is measured from a live instance rather than assumed, so the test holds whatever
    // instances earlier tests built.
    const std::uint64_t first = before.getInstanceNumber() + 1;
    {
        Vesk a{iplug::InstanceInfo{}};
        Vesk b{iplug::InstanceInfo{}};
        EXPECT_EQ(a.getInstanceNumber(), first);
        EXPECT_EQ(b.getInstanceNumber(), first + 1);
    }
    Vesk c{iplug::InstanceInfo{}};
    EXPECT_EQ(c.getInstanceNumber(), first + 2);
}

TEST(VeskLifecycle, ConfigurationRecord) {
    Vesk v{iplug::InstanceInfo{}};
    EXPECT_EQ(v.NParams(), 15);
    EXPECT_EQ(v.NPresets(), 1);
    // ASSERT stops the test here, so the two index reads below never go past the end of the list:
    // mono in and out, then stereo in and out.
    ASSERT_EQ(v.NChannelIO(), 2);
    EXPECT_EQ(v.GetChannelIO()[0], (iplug::Config::ChannelIO{1, 1}));
    EXPECT_EQ(v.GetChannelIO()[1], (iplug::Config::ChannelIO{2, 2}));
    EXPECT_STREQ(v.GetPluginName(), "Vesk");
    EXPECT_STREQ(v.GetProductName(), "Vesk");
    EXPECT_STREQ(v.GetMfrName(), "PlimoAudio");
    EXPECT_EQ(v.GetPluginVersion(), 65800);
    // Each four-character code packs one character per byte, with the first character in the top
    // byte.
    EXPECT_EQ(v.GetUniqueID(), ('V' << 24) | ('e' << 16) | ('s' << 8) | 'k');
    EXPECT_EQ(v.GetMfrID(), ('P' << 24) | ('l' << 16) | ('m' << 8) | 'A');
    // The call is qualified so the base-class latency is read, not any override the plugin class
    // may provide.
    EXPECT_EQ(v.iplug::IPluginBase::GetLatency(), 0);
    EXPECT_TRUE(v.DoesMIDIIn());
    EXPECT_FALSE(v.DoesMIDIOut());
    EXPECT_FALSE(v.DoesMPE());
    EXPECT_TRUE(v.DoesStateChunks());
    EXPECT_EQ(v.GetPluginType(), 0);
    EXPECT_TRUE(v.HasUI());
    EXPECT_EQ(v.GetEditorWidth(), 620);
    EXPECT_EQ(v.GetEditorHeight(), 170);
}

TEST(VeskLifecycle, ConstructionValues) {
    Vesk v{iplug::InstanceInfo{}};
    EXPECT_EQ(v.getBlockCount(), 0u);
    EXPECT_FALSE(v.isUIRefreshPending());
    EXPECT_FALSE(v.isUIScalePending());
    EXPECT_EQ(v.getUIScale(), 1.0f);
    // the audio path before it has read any parameter value
    EXPECT_EQ(v.audioChain().blockSettings().order, 1);
    EXPECT_EQ(v.audioChain().blockSettings().polarity, 1.0);
    EXPECT_EQ(v.audioChain().workingSampleRate(), 48000.0);
    using R = AudioChain::RampId;
    // All three compander ramps hold 1.0 at both ends, so none is moving at construction, while
    // dry and wet start at 0.5.
    for (R id : {R::APre, R::APost, R::AExtra}) {
        const Ramp* r = &v.audioChain().ramp(id);
        EXPECT_EQ(r->from(), 1.0);
        EXPECT_EQ(r->to(), 1.0);
    }
    EXPECT_EQ(v.audioChain().ramp(AudioChain::RampId::DryGain).from(), 0.5);
    EXPECT_EQ(v.audioChain().ramp(AudioChain::RampId::WetGain).to(), 0.5);
    // A declick is already pending at construction.
    EXPECT_TRUE(v.audioChain().isDeclickPending());
    for (const auto& f : v.audioChain().channelFilters()) {
        EXPECT_EQ(f.fs, 48000.0);
        EXPECT_EQ(f.fc, 22000.0);
        EXPECT_EQ(f.res, 0.5);
        EXPECT_EQ(f.k, 2.0);
        // g is the prewarped gain tan(pi * fc / fs); with fc 22000 close to the 24000 Nyquist of
        // 48 kHz it is large, and the absolute check below pins it at about 7.596.
        EXPECT_DOUBLE_EQ(f.g, std::tan(22000.0 * std::numbers::pi / 48000.0));
        EXPECT_NEAR(f.g, 7.59575411, 1e-8);
        EXPECT_EQ(f.mode, SvfMode::LowPass);
    }
    // The high-pass sits at 20 Hz and uses the same gain formula.
    EXPECT_EQ(v.audioChain().highPass().fc, 20.0);
    EXPECT_DOUBLE_EQ(v.audioChain().highPass().g, std::tan(20.0 * std::numbers::pi / 48000.0));
    EXPECT_EQ(v.audioChain().highPass().mode, SvfMode::HighPass);
    EXPECT_NEAR(v.audioChain().clipper().ceiling, 3.98107171, 1e-8);
    EXPECT_NEAR(v.audioChain().clipper().clipPoint, 6.96214341, 1e-8);
    // Each scratch buffer already holds one channel of 1024 frames at construction, before any
    // block has been processed.
    for (const auto& b : v.audioChain().scratch()) {
        EXPECT_EQ(b.getNumChans(), 1u);
        EXPECT_EQ(b.getNumFrames(), 1024u);
    }
}

TEST(VeskLifecycle, CompanderMapping) {
    Vesk v{iplug::InstanceInfo{}};
    // Amount 0 maps to 1.0 and amount 1 to 40000. The two middle points are reused by other tests:
    // 0.3 is the default amount, and 0.15 is what each stage gets when softness is 0.5.
    EXPECT_NEAR(v.compressionAmountToA(0.0), 1.0, 1e-12);
    EXPECT_NEAR(v.compressionAmountToA(1.0), 40000.0, 1e-8);
    EXPECT_NEAR(v.compressionAmountToA(0.3), 412.001, 1e-3);
    EXPECT_NEAR(v.compressionAmountToA(0.15), 51.0125, 1e-4);
}

// One expected row of the parameter table. def, min and max are plain values.
struct ParamRow {
    int idx;
    const char* name;
    double def, min, max;
    int stepCount; // 0 continuous
    const char* defaultDisplay;
};

TEST(VeskLifecycle, ParameterTable) {
    Vesk v{iplug::InstanceInfo{}};
    const ParamRow rows[] = {
        {0, "compression amnt", 0.3, 0, 1, 0, "0.300"},
        {1, "comp stages", 0, 0, 1, 1, "x1"},
        {2, "softness", 1, 0, 1, 0, "1.000"},
        {3, "order", 1, -1, 15, 16, "1"},
        {4, "mix mode", 0, 0, 1, 1, "joint"},
        {5, "mix", 0.5, 0, 1, 0, "0.500"},
        {6, "dry", 0.5, 0, 1, 0, "0.500"},
        {7, "wet", 0.5, 0, 1, 0, "0.500"},
        {8, "wet polarity", 0, 0, 2, 2, "auto"},
        {9, "debrick", 0, 0, 1, 0, "0.0000"},
        {10, "flt hz", 22000, 1, 22000, 0, "22000.00"},
        {11, "flt res", 0.5, 0, 1, 0, "0.500"},
        {12, "flt pass type", 0, 0, 2, 2, "LP"},
        {13, "flt position", 0, 0, 4, 4, "post \xCE\x94"},
        {14, "flt mix", 1, 0, 1, 0, "1.000"},
    };
    // Each row checks the name, the empty unit label, the default, the bounds, the step count and
    // the text shown for the default; SCOPED_TRACE names the parameter that fails.
    for (const auto& r : rows) {
        const iplug::IParam* p = v.GetParam(r.idx);
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(p->GetName(), r.name);
        EXPECT_STREQ(p->GetLabel(), "");
        EXPECT_EQ(p->Value(), r.def);
        EXPECT_EQ(p->GetMin(), r.min);
        EXPECT_EQ(p->GetMax(), r.max);
        // Step counts: order spans -1..15 in 16 steps, the 0..2 choices have 2 steps, flt position
        // has 4, the two-way choices have 1, and 0 marks a continuous parameter.
        EXPECT_EQ(p->GetStepCount(), r.stepCount);
        EXPECT_EQ(p->GetDisplayText(p->Value()), r.defaultDisplay);
    }
    // These check the last entry of two choice lists, whose texts differ from the defaults checked
    // above.
    EXPECT_EQ(v.GetParam(Vesk::ParamFltPosition)->GetDisplayText(4), "off");
    EXPECT_EQ(v.GetParam(Vesk::ParamWetPolarity)->GetDisplayText(2), "-");
}

TEST(VeskLifecycle, NormalisedMiddleByShape) {
    Vesk v{iplug::InstanceInfo{}};
    // A linear order parameter would give 7 at the middle of -1..15, and a linear cutoff would
    // give about 11000 on 1..22000. Getting 4 and about 1945 shows these parameters are shaped,
    // while mix stays linear at 0.5.
    EXPECT_EQ(v.GetParam(Vesk::ParamOrder)->FromNormalized(0.5), 4.0);
    EXPECT_NEAR(v.GetParam(Vesk::ParamFltHz)->FromNormalized(0.5), 1945.46, 0.01);
    EXPECT_NEAR(v.GetParam(Vesk::ParamDebrick)->FromNormalized(0.5), 0.917, 1e-3);
    EXPECT_NEAR(v.GetParam(Vesk::ParamFltRes)->FromNormalized(0.5), 0.707, 1e-3);
    EXPECT_NEAR(v.GetParam(Vesk::ParamFltMix)->FromNormalized(0.5), 0.595, 1e-3);
    EXPECT_EQ(v.GetParam(Vesk::ParamMix)->FromNormalized(0.5), 0.5);
}

TEST(VeskLifecycle, ResetReportAppliesEveryDefault) {
    Vesk v{iplug::InstanceInfo{}};
    // kReset applies every default at once, through the same targets that later parameter changes
    // write.
    v.OnParamReset(iplug::kReset);
    // With the default softness of 1, the pre stage gets A(0) = 1 and the post stage gets A(0.3),
    // about 412.
    EXPECT_EQ(targetsOf(v).aPre, v.compressionAmountToA(0.0));
    EXPECT_NEAR(targetsOf(v).aPost, 412.001, 1e-3);
    EXPECT_EQ(targetsOf(v).aExtra, 1.0);
    EXPECT_FALSE(targetsOf(v).compStagesX2);
    EXPECT_EQ(targetsOf(v).order, 1);
    EXPECT_EQ(targetsOf(v).dryGain, 0.5);
    EXPECT_EQ(targetsOf(v).wetGain, 0.5);
    EXPECT_EQ(targetsOf(v).polarity, 1.0);
    EXPECT_EQ(targetsOf(v).debrick, 0.0);
    EXPECT_EQ(targetsOf(v).cutoff, 22000.0);
    // Resonance is not passed through raw: the default of 0.5 becomes a target of 0.495.
    EXPECT_EQ(targetsOf(v).resonance, 0.495);
    EXPECT_EQ(static_cast<int>(targetsOf(v).filterMode), static_cast<int>(SvfMode::LowPass));
    EXPECT_EQ(targetsOf(v).filterPosition, 0);
    EXPECT_EQ(targetsOf(v).filterMix, 1.0);
    // The reset also asks the editor to refresh.
    EXPECT_TRUE(v.isUIRefreshPending());
}

TEST(VeskLifecycle, ResetProcessingAtOtherRates) {
    struct Row {
        double rate;
        double limitedCutoff;
    } rows[] = {{44100.0, 22000.0}, {32000.0, 32000.0 * 0.9999 * 0.5}, {96000.0, 22000.0}};
    for (const auto& r : rows) {
        auto v = makeReadyVesk(r.rate);
        runBlock(*v, Channels(2, std::vector<double>())); // carries out the restart
        EXPECT_EQ(v->audioChain().workingSampleRate(), r.rate);
        for (const auto& f : v->audioChain().channelFilters()) {
            EXPECT_EQ(f.fs, r.rate);
            EXPECT_EQ(f.fc, 22000.0);
            // k moves from 2.0 at construction to 2.02 once the restart applies the default
            // resonance target of 0.495.
            EXPECT_DOUBLE_EQ(f.k, 2.02);
            EXPECT_DOUBLE_EQ(f.g, std::tan(r.limitedCutoff * std::numbers::pi / r.rate));
        }
        EXPECT_EQ(v->audioChain().highPass().fs, r.rate);
        EXPECT_DOUBLE_EQ(v->audioChain().highPass().g, std::tan(20.0 * std::numbers::pi / r.rate));
    }
}

TEST(VeskLifecycle, ResetProcessingRaisesThreeHostFlagsAndTheRefresh) {
    auto v = makeReadyVesk();
    runBlock(*v, Channels(2, std::vector<double>(16)));
    // The flags are cleared and the pending refresh consumed first, so everything checked below
    // was raised by ResetProcessing alone.
    v->hostInformation().clearFlags();
    v->PollUIRefresh();
    v->ResetProcessing();
    EXPECT_TRUE(v->hostInformation().isHostTimeChanged());
    EXPECT_TRUE(v->hostInformation().isSampleRateChanged());
    EXPECT_TRUE(v->hostInformation().isBufSizeChanged());
    // The channel count is not marked as changed.
    EXPECT_FALSE(v->hostInformation().isChansChanged());
    EXPECT_TRUE(v->isUIRefreshPending());
}

TEST(VeskLifecycle, ResetEmptiesTheValueCache) {
    auto v = makeReadyVesk();
    // The first change after the ready restart puts order's value in the cache, and the poll then
    // consumes the refresh it raised.
    v->OnParamChange(Vesk::ParamOrder, iplug::kHost);
    v->PollUIRefresh();
    v->OnParamChange(Vesk::ParamOrder, iplug::kHost);
    EXPECT_FALSE(v->isUIRefreshPending()); // unchanged value: nothing
    // Restarting empties the cache, so the same value counts as new again.
    v->ResetProcessing();
    v->PollUIRefresh();
    v->OnParamChange(Vesk::ParamOrder, iplug::kHost);
    EXPECT_TRUE(v->isUIRefreshPending()); // takes effect again
}

TEST(VeskLifecycle, RefreshPollConsumesTheFlagOnce) {
    auto v = makeReadyVesk();
    v->PollUIRefresh();
    EXPECT_FALSE(v->isUIRefreshPending());
    // Two requests leave a single pending flag. The activation change consumes it, whether the
    // plugin is being activated or deactivated.
    v->requestUIRefresh();
    v->requestUIRefresh();
    v->OnActivationChange(true);
    EXPECT_FALSE(v->isUIRefreshPending());
    v->requestUIRefresh();
    v->OnActivationChange(false);
    EXPECT_FALSE(v->isUIRefreshPending());
}

TEST(VeskLifecycle, EditorScaleComesFromARestoreOnce) {
    Vesk v{iplug::InstanceInfo{}};
    // Builds a fresh editor through the plugin's factory, checks its fixed size and returns the
    // draw scale it opened with; the editor is destroyed on return.
    auto scaleOfNewEditor = [&v] {
        std::unique_ptr<iplug::igraphics::IGraphics> ui(v.mMakeGraphicsFunc());
        EXPECT_EQ(ui->Width(), kEditorWidth);
        EXPECT_EQ(ui->Height(), kEditorHeight);
        return ui->GetDrawScale();
    };
    // Storing a scale on its own does not change the scale a new editor opens with.
    v.storeUIScale(2.0f);
    EXPECT_EQ(scaleOfNewEditor(), 1.0f);
    // A restored scale applies to the next editor only. That opening consumes the pending mark, so
    // the editor after it is back at 1.0.
    restoreUIScale(v, 2.0f);
    EXPECT_EQ(scaleOfNewEditor(), 2.0f);
    EXPECT_FALSE(v.isUIScalePending());
    EXPECT_EQ(scaleOfNewEditor(), 1.0f);
    // a restored scale outside the editor's limits is shown limited, and saved so from then on
    restoreUIScale(v, 20.0f);
    // The editor's limits are 0.5..4: a restored 20 becomes 4.0 and a restored 0 becomes 0.5.
    EXPECT_EQ(scaleOfNewEditor(), 4.0f);
    EXPECT_EQ(v.getUIScale(), 4.0f);
    restoreUIScale(v, 0.0f);
    EXPECT_EQ(scaleOfNewEditor(), 0.5f);
    // The factory is still set after the editors it built were destroyed.
    ASSERT_TRUE(v.mMakeGraphicsFunc);
}

} // namespace
