// The render loop against a recording plug-in: order of calls, event timing, name and range checks.
#include "host/HostError.h"
#include "host/Renderer.h"

#include <gtest/gtest.h>

using namespace veskhost;

namespace {

// Passes audio through scaled by its parameter 1 ("gain", plain 0..2 = normalised * 2).
class RecordingPlugin : public Plugin {
public:
    // One entry per process call: its frame count and a copy of the events it received.
    struct Block {
        int32_t frames;
        std::vector<HostEvent> events;
    };
    RecordingPlugin() {
        ParameterInfo gain;
        gain.id = 1;
        gain.title = "gain";
        gain.maxPlain = 2.0;
        ParameterInfo mode;
        mode.id = 2;
        mode.title = "Flt Mode";
        mode.minPlain = 3.0; // descending range
        mode.maxPlain = 0.0;
        mode.stepCount = 3;
        params_ = {gain, mode};
    }
    const PluginInfo& info() const override { return info_; }
    const std::vector<ParameterInfo>& parameters() const override { return params_; }
    // Gain plain 0.5 gives normalised 0.25; for the descending mode, plain 1 gives (3 - 1) / 3 =
    // 2/3.
    double plainToNormalized(uint32_t id, double plain) const override {
        return id == 1 ? plain / 2.0 : (3.0 - plain) / 3.0;
    }
    double normalizedToPlain(uint32_t id, double n) const override {
        return id == 1 ? n * 2.0 : 3.0 - 3.0 * n;
    }
    std::string displayText(uint32_t, double) const override { return {}; }
    // Only id 1 changes gain_, and only through this call: events passed to process are recorded
    // but never applied.
    void setParameter(uint32_t id, double normalized) override {
        calls.push_back("set " + std::to_string(id));
        if (id == 1) gain_ = normalized * 2.0;
    }
    std::vector<uint8_t> state() override {
        calls.push_back("state");
        return {42};
    }
    void setState(std::span<const uint8_t> s) override {
        calls.push_back("setState " + std::to_string(s.size()));
    }
    void start(const ProcessConfig& c) override {
        calls.push_back("start");
        config = c;
    }
    void process(const double* const* in, double* const* out, int32_t frames,
                 std::span<const HostEvent> events) override {
        blocks.push_back({frames, {events.begin(), events.end()}});
        // The channel count comes from the config given to start, so process is only meaningful
        // after start.
        for (int c = 0; c < config.channels; ++c)
            for (int32_t i = 0; i < frames; ++i) out[c][i] = in[c][i] * gain_;
    }
    void stop() override { calls.push_back("stop"); }
    std::vector<ParameterInfo> queryParameters() const override { return params_; }
    std::optional<double> parseText(uint32_t, const std::string&) const override { return std::nullopt; }
    bool supportsPrecision(int) const override { return true; }
    void configure(const ProcessConfig&) override {}
    bool step(Step) override { return true; }
    std::unique_ptr<PluginEditor> createEditor(PluginEditor::ResizeRequest) override { return nullptr; }
    double parameterValue(uint32_t) const override { return 0.0; }

    std::vector<std::string> calls;
    std::vector<Block> blocks;
    ProcessConfig config;

private:
    PluginInfo info_;
    std::vector<ParameterInfo> params_;
    double gain_ = 1.0;
};

// A render command with only the block size set; every other field keeps its default.
CommandLine options(int block) {
    CommandLine cl;
    cl.command = CommandLine::Command::Render;
    cl.block = block;
    return cl;
}

// 0, 1, 2, ... on every channel, at 1000 Hz.
class Ramp : public AudioSource {
public:
    Ramp(int channels, int64_t frames) : channels_(channels), frames_(frames) {}
    int channels() const override { return channels_; }
    int sampleRate() const override { return 1000; }
    int64_t frames() const override { return frames_; }
    // position_ carries across reads, so consecutive blocks continue the ramp with no gap.
    void read(double* const* out, int32_t frames) override {
        for (int32_t i = 0; i < frames; ++i, ++position_)
            for (int c = 0; c < channels_; ++c) out[c][i] = static_cast<double>(position_);
    }

private:
    int channels_;
    int64_t frames_;
    int64_t position_ = 0;
};

class Collect : public AudioSink {
public:
    explicit Collect(int channels) : channels(static_cast<size_t>(channels)) {}
    // Appends each block after the last, so a lost or repeated frame at a block edge would shift
    // every later value.
    void write(const double* const* in, int32_t frames) override {
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c].insert(channels[c].end(), in[c], in[c] + frames);
    }
    std::vector<std::vector<double>> channels;
};

} // namespace

TEST(Renderer, AppliesStateThenSettingsBeforeStartAndEventsInTheirBlocks) {
    RecordingPlugin plugin;
    CommandLine cl = options(100);
    cl.precision = 32;
    cl.settings = {{"gain", 0.5}};
    // The names match the titles regardless of case ("flt mode" finds "Flt Mode"), and the
    // renderer orders the events by time: gain at sample 100 comes before the mode change at
    // sample 250.
    cl.automation = {{0.25, "flt mode", 1.0}, {0.1, "gain", 2.0}}; // 1000 Hz: samples 250 and 100
    cl.controllers = {{0.1, 7, 64}};
    // 251 frames in blocks of 100 give process calls of 100, 100 and 51 frames.
    Renderer renderer(plugin, cl, 1000, 250 + 1);
    Ramp input(2, 251);
    Collect output(2);
    // The state {1, 2, 3} is applied first, which the log shows as "setState 3"; run returns the
    // plug-in's state taken after processing.
    const std::vector<uint8_t> state = renderer.run(input, output, {1, 2, 3});

    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"setState 3", "set 1", "start", "state", "stop"}));
    EXPECT_EQ(plugin.config.maxBlock, 100);
    EXPECT_EQ(plugin.config.channels, 2);
    EXPECT_EQ(plugin.config.precision, 32);
    EXPECT_EQ(plugin.config.sampleRate, 1000.0);
    EXPECT_EQ(state, std::vector<uint8_t>{42});

    ASSERT_EQ(plugin.blocks.size(), 3u);
    EXPECT_EQ(plugin.blocks[2].frames, 51);
    ASSERT_EQ(plugin.blocks[0].events.size(), 1u); // the setting, at the first sample
    EXPECT_EQ(plugin.blocks[0].events[0].paramId, 1u);
    EXPECT_EQ(plugin.blocks[0].events[0].offset, 0);
    // The setting reaches the plug-in twice, through setParameter before start and as an event at
    // offset 0, both with 0.5 / 2 = 0.25.
    EXPECT_EQ(plugin.blocks[0].events[0].normalized, 0.25);
    ASSERT_EQ(plugin.blocks[1].events.size(),
              2u); // sample 100: automation first (command order), then the CC
    EXPECT_EQ(plugin.blocks[1].events[0].offset, 0);
    // Gain 2.0 normalises to 1.0; the automation event sits at offset 0 of the second block
    // because sample 100 starts it.
    EXPECT_EQ(plugin.blocks[1].events[0].normalized, 1.0);
    EXPECT_EQ(plugin.blocks[1].events[1].kind, HostEvent::Kind::ControlChange);
    EXPECT_EQ(plugin.blocks[1].events[1].controller, 7);
    EXPECT_EQ(plugin.blocks[1].events[1].value, 64);
    ASSERT_EQ(plugin.blocks[2].events.size(), 1u);
    EXPECT_EQ(plugin.blocks[2].events[0].paramId, 2u);
    EXPECT_EQ(plugin.blocks[2].events[0].offset, 50);
    // Sample 250 is offset 50 in the third block, and plain 1.0 of the descending mode gives 2/3.
    EXPECT_NEAR(plugin.blocks[2].events[0].normalized, 2.0 / 3.0, 1e-12);

    ASSERT_EQ(output.channels[1].size(), 251u);
    for (size_t i = 0; i < 251; ++i) // contiguous blocks, nothing lost at the edges
        ASSERT_EQ(output.channels[1][i], static_cast<double>(i) * 0.5) << i;
}

TEST(Renderer, RejectsUnknownNamesOutOfRangeValuesAndLateEvents) {
    struct Case {
        CommandLine cl;
        const char* message;
    };
    std::vector<Case> cases;
    auto add = [&](auto change, const char* message) {
        CommandLine cl = options(64);
        change(cl);
        cases.push_back({cl, message});
    };
    add([](CommandLine& c) { c.settings = {{"volume", 1.0}}; }, "unknown parameter \"volume\"");
    add([](CommandLine& c) { c.settings = {{"gain", 2.5}}; }, "out of range [0, 2]");
    add([](CommandLine& c) { c.settings = {{"gain", -0.01}}; }, "out of range");
    add([](CommandLine& c) { c.automation = {{0.0, "flt mode", 3.5}}; }, "out of range [0, 3]");
    // At 1000 Hz, 0.1 s is sample 100, one past the last of the 100 frames.
    add([](CommandLine& c) { c.automation = {{0.1, "gain", 1.0}}; }, "past the end");
    add([](CommandLine& c) { c.controllers = {{0.1, 1, 1}}; }, "past the end");
    for (const Case& c : cases) {
        RecordingPlugin plugin;
        try {
            Renderer renderer(plugin, c.cl, 1000, 100);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Names, ranges and times are checked in the constructor, before any call reaches the
        // plug-in.
        EXPECT_TRUE(plugin.calls.empty()); // nothing reached the plug-in
    }
    RecordingPlugin plugin;
    CommandLine edge = options(64);
    // The descending mode range is still reported as [0, 3], and both of its ends are accepted, as
    // is gain's end of 2.
    edge.settings = {{"gain", 2.0}, {"flt mode", 3.0}}; // range ends are valid
    // 0.099 s falls inside the 100 frames, unlike the 0.1 s rejected above.
    edge.automation = {{0.099, "gain", 0.0}};
    EXPECT_NO_THROW(Renderer(plugin, edge, 1000, 100));
}
