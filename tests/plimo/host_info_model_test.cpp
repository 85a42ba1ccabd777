/*
 * Tests a model, templated on its plug-in, that on each audio block reads the sample rate,
 * transport position, buffer size and connected channels from the plug-in. It records each change
 * as a flag, logs the new values, and calls the given refresh member on the plug-in. A fake
 * plug-in supplies the values and counts refresh requests, and a plog appender captures the debug
 * records. The tests drive the model through updateBufSize as the per-block entry point, then read
 * flags, getters or takeChanges the way the editor would. They also check that lowering the flags
 * is what stops later blocks from requesting refreshes.
 */
#include "plimo/HostInfoModel.h"

#include "plog/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Stands in for the plug-in: what the framework reports, and the refresh trigger.
struct FakePlugin {
    // The defaults describe a 48 kHz host with two inputs and two outputs at position 0, which is
    // why the first-block records read "chans: 2-2" and "sr: 48000".
    double sampleRate = 48000.0;
    double samplePos = 0.0;
    std::vector<bool> inputs{true, true};
    std::vector<bool> outputs{true, true};
    int refreshRequests = 0;

    double GetSampleRate() const { return sampleRate; }
    double GetSamplePos() const { return samplePos; }
    // The channel count is the length of the route's list and connection is the entry itself, so
    // tests change channels by flipping one element.
    int MaxNChannels(iplug::ERoute r) const { return static_cast<int>(list(r).size()); }
    bool IsChannelConnected(iplug::ERoute r, int ch) const { return list(r)[static_cast<std::size_t>(ch)]; }
    void requestUIRefresh() { ++refreshRequests; }

    // Any route other than kInput reads the outputs list.
    const std::vector<bool>& list(iplug::ERoute r) const { return r == iplug::kInput ? inputs : outputs; }
};

using Model = plimo::HostInfoModel<FakePlugin>;
using Records = std::vector<std::string>;

// Keeps each record as "SEVERITY message", plus the function name plog captured, so tests can
// compare both the text and where it came from.
struct CollectingSink : plog::IAppender {
    std::vector<std::string> lines;
    std::vector<std::string> funcs;
    void write(const plog::Record& r) override {
        lines.push_back(std::string(plog::severityToString(r.getSeverity())) + " " + r.getMessage());
        funcs.push_back(r.getFunc());
    }
};

class HostInfoModelTest : public ::testing::Test {
protected:
    // Attaches this fixture's sink to plog instance 0 at debug level. TearDown removes it again
    // because the sink is destroyed with the fixture while the logger lives on.
    void SetUp() override { plog::init<0>(plog::debug, &sink); }
    void TearDown() override {
        plog::get<0>()->editAppenders(
            [&](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, &sink); });
    }
    // Swaps the collected lines out, so each call returns only the records written since the
    // previous call. funcs is never cleared.
    Records records() {
        Records r;
        r.swap(sink.lines);
        return r;
    }
    // Flags in the model's order: host time, sample rate, buffer size, channels.
    static std::vector<bool> flags(const Model& m) {
        return {m.isHostTimeChanged(), m.isSampleRateChanged(), m.isBufSizeChanged(), m.isChansChanged()};
    }

    CollectingSink sink;
    FakePlugin plugin;
    // Declared after sink and plugin, so both are constructed before the model. The model's
    // constructor can already log, as the null-trigger test shows.
    Model model{&plugin, &FakePlugin::requestUIRefresh};
};

} // namespace

// A fresh model starts with all four flags raised and a sample rate of 0, so its first block logs
// every value.
TEST_F(HostInfoModelTest, FirstBlockRecordsEveryValueInOrder) {
    EXPECT_EQ(flags(model), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(model.getSampleRate(), 0u);
    model.updateBufSize(512);
    EXPECT_EQ(records(), (Records{"DEBUG HostInfo buf size: 512", "DEBUG HostInfo chans: 2-2",
                                  "DEBUG HostInfo sr: 48000"}));
    // each record names the model's function on its instance
    EXPECT_EQ(sink.funcs, (Records{"plimo::HostInfoModel<{anonymous}::FakePlugin>::updateBufSize",
                                   "plimo::HostInfoModel<{anonymous}::FakePlugin>::updateChans",
                                   "plimo::HostInfoModel<{anonymous}::FakePlugin>::updateSampleRate"}));
    // Only one refresh is requested although three values were logged: the request is made once
    // per block.
    EXPECT_EQ(plugin.refreshRequests, 1);
    EXPECT_EQ(model.getBufSize(), 512u);
    EXPECT_EQ(model.getInputChans(), 2u);
    EXPECT_EQ(model.getOutputChans(), 2u);
    EXPECT_EQ(model.getSampleRate(), 48000u);
}

TEST_F(HostInfoModelTest, TriggerRunsUntilTheEditorTakesTheChanges) {
    model.updateBufSize(512);
    records();
    // The same values again produce no records, yet a second refresh is requested because the
    // first block's flags are still raised.
    model.updateBufSize(512);
    EXPECT_EQ(records(), Records{});
    EXPECT_EQ(plugin.refreshRequests, 2);

    const Model::Changes c = model.takeChanges();
    EXPECT_TRUE(c.hostTimeChanged && c.sampleRateChanged && c.bufSizeChanged && c.chansChanged);
    EXPECT_EQ(c.sampleRate, 48000u);
    EXPECT_EQ(c.bufSize, 512u);
    EXPECT_EQ(flags(model), (std::vector<bool>{false, false, false, false}));

    // After takeChanges has lowered every flag, an unchanged block raises nothing and requests no
    // refresh.
    model.updateBufSize(512);
    EXPECT_EQ(plugin.refreshRequests, 2);
    const Model::Changes none = model.takeChanges();
    EXPECT_FALSE(none.hostTimeChanged || none.sampleRateChanged || none.bufSizeChanged || none.chansChanged);
}

// Each case starts from a settled model (one block, flags cleared, records dropped) and changes
// one input. Exactly the matching flag should rise, or none at all.
TEST_F(HostInfoModelTest, EachChangeRaisesItsOwnFlag) {
    struct Case {
        const char* what;
        void (*change)(FakePlugin&, std::uint64_t& frames);
        Records records;
        std::vector<bool> flags;
    };
    // "fractional rate" shows the rate is truncated to an integer (44100.9 logs 44100). "transport
    // moved" shows a position change raises its flag without a record. "moved less than a float
    // step" shows that near 1e9, floats are 64 apart, so 1e9 + 1 stores the same float and counts
    // as no change.
    const Case cases[] = {
        {"block size",
         [](FakePlugin&, std::uint64_t& n) { n = 256; },
         {"DEBUG HostInfo buf size: 256"},
         {false, false, true, false}},
        {"input disconnected",
         [](FakePlugin& p, std::uint64_t&) { p.inputs[1] = false; },
         {"DEBUG HostInfo chans: 1-2"},
         {false, false, false, true}},
        {"fractional rate",
         [](FakePlugin& p, std::uint64_t&) { p.sampleRate = 44100.9; },
         {"DEBUG HostInfo sr: 44100"},
         {false, true, false, false}},
        {"transport moved",
         [](FakePlugin& p, std::uint64_t&) { p.samplePos = 512.0; },
         {},
         {true, false, false, false}},
        {"moved less than a float step",
         [](FakePlugin& p, std::uint64_t&) { p.samplePos = 1e9 + 1.0; },
         {},
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlugin p;
        // Starting the position at 1e9 puts it where adjacent floats are 64 apart, which the last
        // case relies on.
        p.samplePos = 1e9;
        Model m(&p, &FakePlugin::requestUIRefresh);
        m.updateBufSize(512);
        m.clearFlags();
        records();
        // frames is the next block's size. Only the block-size case changes it from 512.
        std::uint64_t frames = 512;
        c.change(p, frames);
        m.updateBufSize(frames);
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(flags(m), c.flags);
        const bool anyRaised = c.flags != std::vector<bool>{false, false, false, false};
        // A raised flag makes the second block request a refresh on top of the first block's one.
        // With nothing raised, the count stays at 1.
        EXPECT_EQ(p.refreshRequests, anyRaised ? 2 : 1);
    }
}

// NaN never compares equal to itself, so the position counts as changed on every block and the
// stored value stays NaN.
TEST_F(HostInfoModelTest, NanPositionCountsAsAChangeEveryBlock) {
    plugin.samplePos = std::numeric_limits<double>::quiet_NaN();
    model.updateBufSize(64);
    for (int block = 0; block < 3; ++block) {
        model.clearFlags();
        model.updateBufSize(64);
        EXPECT_TRUE(model.isHostTimeChanged());
        EXPECT_TRUE(std::isnan(model.getLastSamplePosition()));
    }
    // One refresh for the first block plus one for each of the three loop blocks gives 4.
    EXPECT_EQ(plugin.refreshRequests, 4);
}

// The update... and raise... calls set values and flags like a processing reset but request no
// refresh. Buffer size stays 0 because only updateBufSize sets it.
TEST_F(HostInfoModelTest, ResetUpdatesWithoutTriggering) {
    plugin.sampleRate = 44100.0;
    plugin.samplePos = 1024.0;
    model.updateHostTime();
    model.updateSampleRate();
    model.raiseHostTimeChanged();
    model.raiseSampleRateChanged();
    model.raiseBufSizeChanged();
    EXPECT_EQ(records(), Records{"DEBUG HostInfo sr: 44100"});
    EXPECT_EQ(plugin.refreshRequests, 0);
    EXPECT_EQ(model.getBufSize(), 0u);
    EXPECT_EQ(model.getLastSamplePosition(), 1024.0f);
    model.clearFlags();
    // A raise... call lifts only its own flag, so after clearFlags only the channels flag is up.
    model.raiseChansChanged();
    EXPECT_EQ(flags(model), (std::vector<bool>{false, false, false, true}));
}

// When the double rate is converted to an unsigned integer, NaN, negative and sub-1 rates give 0.
// Rates beyond the 64-bit range, 1e30 and infinity, saturate at the maximum instead of wrapping.
TEST_F(HostInfoModelTest, UnusableRatesAndDirections) {
    struct Case {
        double rate;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-44100.0, 0},
        {0.5, 0},
        {1e30, std::numeric_limits<std::uint64_t>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::uint64_t>::max()}};
    for (const Case& c : cases) {
        plugin.sampleRate = c.rate;
        model.updateSampleRate();
        EXPECT_EQ(model.getSampleRate(), c.expected) << c.rate;
    }
    // countConnectedChans takes a plain int route, and values that are not a route, 2 and -1,
    // count as 0 connected channels.
    EXPECT_EQ(model.countConnectedChans(iplug::kInput), 2);
    EXPECT_EQ(model.countConnectedChans(2), 0);
    EXPECT_EQ(model.countConnectedChans(-1), 0);
}

// With a null trigger, the constructor logs a warning and values still update, but no refresh is
// ever requested. The flags stay raised because nothing takes them.
TEST_F(HostInfoModelTest, WithoutTriggerNothingIsCalled) {
    FakePlugin p;
    Model m(&p, nullptr);
    EXPECT_EQ(records(), Records{"DEBUG HostInfo UI update trigger not set!"});
    m.updateBufSize(128);
    m.updateBufSize(128);
    EXPECT_EQ(p.refreshRequests, 0);
    EXPECT_EQ(records(), (Records{"DEBUG HostInfo buf size: 128", "DEBUG HostInfo chans: 2-2",
                                  "DEBUG HostInfo sr: 48000"}));
    EXPECT_EQ(m.getBufSize(), 128u);
    EXPECT_EQ(flags(m), (std::vector<bool>{true, true, true, true}));
}
