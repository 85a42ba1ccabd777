// Vesk.clap through its C interface as CLAP hosts and validators drive it: parameter conformance,
// host edits as output events, the state extension, and bad input from the host.
#include "host/PluginLoader.h"
#include "host/clap/ClapPlugin.h"
#include "host/clap/ClapStreams.h"
#include "plugin/Vesk.h"
#include "support/ModuleLog.h"
#include "support/Vst3Render.h"

#include "clap/ext/audio-ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/note-ports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <set>
#include <thread>

using namespace veskhost::clap;

namespace {

// The log of the module, which stays loaded once loaded.
testsupport::ModuleLog& moduleLog() {
    return testsupport::ModuleLog::get([] { veskhost::loadPlugin(VESK_CLAP_MODULE); });
}

std::unique_ptr<ClapPlugin> load() {
    moduleLog();
    auto p = veskhost::loadPlugin(VESK_CLAP_MODULE);
    return std::unique_ptr<ClapPlugin>(static_cast<ClapPlugin*>(p.release()));
}

template <typename T> const T* extension(const clap_plugin* p, const char* id) {
    return static_cast<const T*>(p->get_extension(p, id));
}

// One block of the plug-in record's process with planar float buffers, in place.
struct Block {
    explicit Block(int channels, int frames)
        : data(static_cast<size_t>(channels), std::vector<float>(frames)) {
        for (auto& ch : data) {
            for (size_t i = 0; i < ch.size(); ++i)
                ch[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
            ptrs.push_back(ch.data());
        }
        bus.data32 = ptrs.data();
        bus.channel_count = static_cast<uint32_t>(channels);
        process.frames_count = static_cast<uint32_t>(frames);
        process.audio_inputs = &bus;
        process.audio_outputs = &bus;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = in.list();
        process.out_events = out.list();
    }
    bool finite() const {
        for (const auto& ch : data)
            for (float x : ch)
                if (!std::isfinite(x)) return false;
        return true;
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> ptrs;
    clap_audio_buffer bus{};
    InputEvents in;
    OutputEvents out;
    clap_process process{};
};

// --- parameter conformance ------------------------------------------------------------------------

TEST(ClapParams, IdsStableUniqueAndInfoConsistent) {
    auto p = load();
    const auto* params = extension<clap_plugin_params>(p->plugin(), CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    const uint32_t count = params->count(p->plugin());
    ASSERT_EQ(count, 15u);
    std::set<clap_id> ids;
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info a{}, b{};
        ASSERT_TRUE(params->get_info(p->plugin(), i, &a));
        ASSERT_TRUE(params->get_info(p->plugin(), i, &b));
        EXPECT_EQ(a.id, i);
        EXPECT_TRUE(ids.insert(a.id).second);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.min_value, b.min_value);
        EXPECT_EQ(a.max_value, b.max_value);
        EXPECT_EQ(a.default_value, b.default_value);
        EXPECT_LT(a.min_value, a.max_value) << a.name;
        EXPECT_GE(a.default_value, a.min_value) << a.name;
        EXPECT_LE(a.default_value, a.max_value) << a.name;
        EXPECT_TRUE(a.flags & CLAP_PARAM_IS_AUTOMATABLE) << a.name;
        EXPECT_FALSE(a.flags & (CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY)) << a.name;
        double value = -1.0;
        ASSERT_TRUE(params->get_value(p->plugin(), a.id, &value));
        EXPECT_EQ(value, a.default_value) << a.name;
        if (a.flags & CLAP_PARAM_IS_STEPPED) {
            EXPECT_EQ(a.min_value, std::round(a.min_value)) << a.name;
            EXPECT_EQ(a.max_value, std::round(a.max_value)) << a.name;
        }
    }
    clap_param_info info{};
    EXPECT_FALSE(params->get_info(p->plugin(), count, &info));
    EXPECT_FALSE(params->get_info(p->plugin(), 0, nullptr));
    double value = 0.0;
    EXPECT_FALSE(params->get_value(p->plugin(), count, &value));
    EXPECT_FALSE(params->get_value(p->plugin(), 0xFFFFFFFFu, &value));
    EXPECT_FALSE(params->get_value(p->plugin(), 0, nullptr));

    clap_param_info order{};
    ASSERT_TRUE(params->get_info(p->plugin(), Vesk::ParamOrder, &order));
    EXPECT_STREQ(order.name, "order");
    EXPECT_TRUE(order.flags & CLAP_PARAM_IS_STEPPED);
    EXPECT_EQ(order.min_value, -1.0);
    EXPECT_EQ(order.max_value, 15.0);
    clap_param_info hz{};
    ASSERT_TRUE(params->get_info(p->plugin(), Vesk::ParamFltHz, &hz));
    EXPECT_FALSE(hz.flags & CLAP_PARAM_IS_STEPPED);
}

// A short host buffer cuts the text at a character boundary: "post \u0394" takes 7 bytes and its
// terminator.
TEST(ClapParams, ShortBuffersCutWholeCharacters) {
    auto p = load();
    const auto* params = extension<clap_plugin_params>(p->plugin(), CLAP_EXT_PARAMS);
    const struct {
        uint32_t size;
        const char* expected;
    } cases[] = {{8, "post \xCE\x94"}, {7, "post "}, {6, "post "}, {2, "p"}, {1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char text[16];
        std::memset(text, 'x', sizeof text);
        ASSERT_TRUE(params->value_to_text(p->plugin(), Vesk::ParamFltPosition, 0.0, text, c.size));
        EXPECT_STREQ(text, c.expected);
        for (size_t k = c.size; k < sizeof text; ++k) EXPECT_EQ(text[k], 'x') << "byte " << k << " written";
    }
}

// Value to text to value gives a value whose text is the same; stepped values come back exactly.
TEST(ClapParams, TextRoundTrips) {
    auto p = load();
    const auto* params = extension<clap_plugin_params>(p->plugin(), CLAP_EXT_PARAMS);
    for (uint32_t id = 0; id < params->count(p->plugin()); ++id) {
        clap_param_info info{};
        ASSERT_TRUE(params->get_info(p->plugin(), id, &info));
        const double range = info.max_value - info.min_value;
        for (double share : {0.0, 0.13, 0.5, 0.77, 1.0}) {
            double v = info.min_value + share * range;
            if (info.flags & CLAP_PARAM_IS_STEPPED) v = std::round(v);
            char text[CLAP_NAME_SIZE] = {};
            ASSERT_TRUE(params->value_to_text(p->plugin(), id, v, text, sizeof(text))) << info.name;
            double back = -1e9;
            ASSERT_TRUE(params->text_to_value(p->plugin(), id, text, &back))
                << info.name << " \"" << text << "\"";
            EXPECT_GE(back, info.min_value);
            EXPECT_LE(back, info.max_value);
            char again[CLAP_NAME_SIZE] = {};
            ASSERT_TRUE(params->value_to_text(p->plugin(), id, back, again, sizeof(again)));
            EXPECT_STREQ(again, text) << info.name;
            if (info.flags & CLAP_PARAM_IS_STEPPED) {
                EXPECT_EQ(back, v) << info.name;
            }
        }
        char small[4] = {};
        EXPECT_TRUE(params->value_to_text(p->plugin(), id, info.default_value, small, sizeof(small)));
        EXPECT_LT(std::strlen(small), sizeof(small));
        char none[8] = {};
        EXPECT_FALSE(params->value_to_text(p->plugin(), id, info.default_value, none, 0));
        EXPECT_FALSE(params->value_to_text(p->plugin(), id, info.default_value, nullptr, 8));
        EXPECT_FALSE(params->value_to_text(p->plugin(), id, NAN, none, sizeof(none)));
        double v = 0.0;
        EXPECT_FALSE(params->text_to_value(p->plugin(), id, nullptr, &v));
        EXPECT_FALSE(params->text_to_value(p->plugin(), id, "0", nullptr));
    }
    double v = 0.0;
    EXPECT_TRUE(params->text_to_value(p->plugin(), Vesk::ParamFltPosition, "post wet", &v));
    EXPECT_EQ(v, 2.0);
    EXPECT_FALSE(params->text_to_value(p->plugin(), Vesk::ParamFltPosition, "sideways", &v));
    EXPECT_FALSE(params->text_to_value(p->plugin(), 99, "1", &v));
}

// The params flush applies parameter events with no audio: while inactive, and active but not processing.
TEST(ClapParams, FlushWithOnlyParameterEvents) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    auto p = load();
    const auto* params = extension<clap_plugin_params>(p->plugin(), CLAP_EXT_PARAMS);
    InputEvents in;
    OutputEvents out;
    in.add(paramValueEvent(0, Vesk::ParamOrder, 5.0));
    in.add(paramValueEvent(0, Vesk::ParamMix, 0.25));
    in.add(paramValueEvent(0, Vesk::ParamMix, 0.75));    // the last value counts
    in.add(paramValueEvent(0, 4711, 1.0));               // unknown: ignored
    in.add(paramValueEvent(0, Vesk::ParamFltHz, 800.0)); // a plain value is taken exactly
    params->flush(p->plugin(), in.list(), out.list());
    double v = 0.0;
    ASSERT_TRUE(params->get_value(p->plugin(), Vesk::ParamOrder, &v));
    EXPECT_EQ(v, 5.0);
    ASSERT_TRUE(params->get_value(p->plugin(), Vesk::ParamMix, &v));
    EXPECT_EQ(v, 0.75);
    ASSERT_TRUE(params->get_value(p->plugin(), Vesk::ParamFltHz, &v));
    EXPECT_EQ(v, 800.0);
    EXPECT_TRUE(out.events().empty());

    ASSERT_TRUE(p->plugin()->activate(p->plugin(), 48000.0, 1, 256));
    in.clear();
    in.add(paramValueEvent(0, Vesk::ParamOrder, 99.0)); // clamped to the range
    params->flush(p->plugin(), in.list(), out.list());
    ASSERT_TRUE(params->get_value(p->plugin(), Vesk::ParamOrder, &v));
    EXPECT_EQ(v, 15.0);
    params->flush(p->plugin(), nullptr, out.list());
    p->plugin()->deactivate(p->plugin());
}

// vesk-host's loader: a value set while the instance is active reaches it with the next block (or, with
// no block before deactivation, through the flush after it); one set while inactive arrives at once.
TEST(ClapLoader, ParameterSetWhileActiveArrivesWithTheNextBlockOrAtDeactivation) {
    auto p = load();
    const auto* params = extension<clap_plugin_params>(p->plugin(), CLAP_EXT_PARAMS);
    auto mix = [&] {
        double v = -1.0;
        EXPECT_TRUE(params->get_value(p->plugin(), Vesk::ParamMix, &v));
        return v;
    };
    const double plain = p->normalizedToPlain(Vesk::ParamMix, 0.25);
    p->setParameter(Vesk::ParamMix, 0.25);
    EXPECT_EQ(mix(), plain);

    veskhost::ProcessConfig config;
    config.channels = 2;
    config.maxBlock = 64;
    std::vector<std::vector<double>> in(2, std::vector<double>(64)), out = in;
    const double* inPtr[] = {in[0].data(), in[1].data()};
    double* outPtr[] = {out[0].data(), out[1].data()};
    for (const bool block : {true, false}) {
        const double next = block ? 0.5 : 0.75;
        p->start(config);
        p->setParameter(Vesk::ParamMix, next);
        if (block) {
            p->process(inPtr, outPtr, 64, {});
            EXPECT_EQ(mix(), p->normalizedToPlain(Vesk::ParamMix, next));
        }
        p->stop();
        EXPECT_EQ(mix(), p->normalizedToPlain(Vesk::ParamMix, next))
            << (block ? "after a block" : "no block");
    }
}

// A bound controller moves its parameter: the host hears a gesture begin, the value and an end in the
// same process call, never a begin left open, and nothing is asked of the host from the audio thread.
TEST(ClapParams, ControllerEditsReachTheHostAsClosedGestures) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    auto p = load();
    p->setState(module_test::stateWithBinding(p->state()));
    ASSERT_TRUE(p->plugin()->activate(p->plugin(), 48000.0, 1, 64));
    ASSERT_TRUE(p->plugin()->start_processing(p->plugin()));
    Block block(2, 64);
    block.in.add(midiEvent(3, 0xB0, 20, 127));
    block.in.add(midiEvent(9, 0xBF, 20, 0));
    EXPECT_EQ(p->plugin()->process(p->plugin(), &block.process), CLAP_PROCESS_CONTINUE);
    std::vector<uint16_t> kinds;
    std::set<clap_id> open;
    for (const AnyEvent& e : block.out.events()) {
        kinds.push_back(e.header.type);
        if (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
            EXPECT_TRUE(open.insert(e.gesture.param_id).second);
        }
        if (e.header.type == CLAP_EVENT_PARAM_GESTURE_END) {
            EXPECT_EQ(open.erase(e.gesture.param_id), 1u);
        }
        if (e.header.type == CLAP_EVENT_PARAM_VALUE) {
            EXPECT_EQ(e.param.param_id, static_cast<clap_id>(Vesk::ParamOrder));
            EXPECT_EQ(e.header.size, sizeof(clap_event_param_value));
        }
    }
    EXPECT_TRUE(open.empty());
    EXPECT_FALSE(p->host().takeFlushRequest()); // nothing asked of the host from the audio thread
    // two gestures in one block reach the host as one, with the latest value
    const std::vector<uint16_t> expected = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                            CLAP_EVENT_PARAM_GESTURE_END};
    EXPECT_EQ(kinds, expected);
    const auto& events = block.out.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].param.value, -1.0);

    Block next(2, 64);
    next.in.add(midiEvent(0, 0xB0, 20, 127)); // value 127 spans the binding's whole range
    EXPECT_EQ(p->plugin()->process(p->plugin(), &next.process), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(next.out.events().size(), 3u);
    EXPECT_EQ(next.out.events()[1].param.value, 15.0);
    next.in.clear();
    Block quiet(2, 64);
    EXPECT_EQ(p->plugin()->process(p->plugin(), &quiet.process), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(quiet.out.events().empty());
    double v = 0.0;
    extension<clap_plugin_params>(p->plugin(), CLAP_EXT_PARAMS)->get_value(p->plugin(), Vesk::ParamOrder, &v);
    EXPECT_EQ(v, 15.0);
}

TEST(ClapPorts, OneMainStereoPairInPlaceAndOneMidiInput) {
    auto p = load();
    const auto* audio = extension<clap_plugin_audio_ports>(p->plugin(), CLAP_EXT_AUDIO_PORTS);
    const auto* notes = extension<clap_plugin_note_ports>(p->plugin(), CLAP_EXT_NOTE_PORTS);
    const auto* latency = extension<clap_plugin_latency>(p->plugin(), CLAP_EXT_LATENCY);
    ASSERT_TRUE(audio && notes && latency);
    for (bool input : {true, false}) {
        ASSERT_EQ(audio->count(p->plugin(), input), 1u);
        clap_audio_port_info info{};
        ASSERT_TRUE(audio->get(p->plugin(), 0, input, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_EQ(info.flags,
                  static_cast<uint32_t>(CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                                        CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE));
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        EXPECT_EQ(info.in_place_pair, 0u);
        EXPECT_FALSE(audio->get(p->plugin(), 1, input, &info));
    }
    EXPECT_EQ(notes->count(p->plugin(), true), 1u);
    EXPECT_EQ(notes->count(p->plugin(), false), 0u);
    clap_note_port_info note{};
    ASSERT_TRUE(notes->get(p->plugin(), 0, true, &note));
    EXPECT_EQ(note.supported_dialects, static_cast<uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(latency->get(p->plugin()), 0u);
    EXPECT_EQ(p->host().timerPeriod(), 20u);
    EXPECT_EQ(p->plugin()->get_extension(p->plugin(), nullptr), nullptr);
    EXPECT_EQ(p->plugin()->get_extension(p->plugin(), "clap.no-such-extension"), nullptr);
}

// --- state ------------------------------------------------------------------------------------------

TEST(ClapState, StreamsThatTakeOrGiveFewerBytes) {
    auto p = load();
    const auto* state = extension<clap_plugin_state>(p->plugin(), CLAP_EXT_STATE);
    const std::vector<uint8_t> saved = module_test::stateWithBinding(p->state());
    InputStream slow(saved, 1);
    ASSERT_TRUE(state->load(p->plugin(), slow.stream()));
    OutputStream trickle(3);
    ASSERT_TRUE(state->save(p->plugin(), trickle.stream()));
    EXPECT_EQ(trickle.bytes(), saved);

    clap_ostream refusing{nullptr, [](const clap_ostream*, const void*, uint64_t) -> int64_t { return 0; }};
    EXPECT_FALSE(state->save(p->plugin(), &refusing));
    clap_ostream failing{nullptr, [](const clap_ostream*, const void*, uint64_t) -> int64_t { return -1; }};
    EXPECT_FALSE(state->save(p->plugin(), &failing));
    EXPECT_FALSE(state->save(p->plugin(), nullptr));
    EXPECT_FALSE(state->load(p->plugin(), nullptr));
}

// A stream that fails at any byte fails the load before anything is applied.
TEST(ClapState, ReadErrorAtAnyByteAppliesNothing) {
    auto p = load();
    const auto* state = extension<clap_plugin_state>(p->plugin(), CLAP_EXT_STATE);
    const std::vector<uint8_t> before = p->state();
    std::vector<uint8_t> other = module_test::stateWithBinding(before);
    other[other.size() - 8 * 3] ^= 0x40; // another value for a parameter near the end
    for (size_t failAt = 0; failAt <= other.size(); ++failAt) {
        InputStream stream(other, 7, static_cast<int64_t>(failAt));
        EXPECT_FALSE(state->load(p->plugin(), stream.stream())) << failAt;
        ASSERT_EQ(p->state(), before) << "applied after a read error at byte " << failAt;
    }
}

// Truncated and damaged chunks fail the load or load, never crash; the instance keeps processing.
TEST(ClapState, TruncatedAndDamagedChunks) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    auto p = load();
    const auto* state = extension<clap_plugin_state>(p->plugin(), CLAP_EXT_STATE);
    const std::vector<uint8_t> good = module_test::stateWithBinding(p->state());
    for (size_t n = 0; n < good.size(); ++n) {
        InputStream stream(std::span<const uint8_t>(good).first(n));
        EXPECT_FALSE(state->load(p->plugin(), stream.stream())) << n << " bytes";
    }
    for (size_t i = 0; i < good.size(); ++i)
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = good;
            bad[i] ^= flip;
            InputStream stream(bad);
            state->load(p->plugin(), stream.stream());
        }
    ASSERT_TRUE(p->plugin()->activate(p->plugin(), 48000.0, 1, 128));
    ASSERT_TRUE(p->plugin()->start_processing(p->plugin()));
    Block block(2, 128);
    EXPECT_EQ(p->plugin()->process(p->plugin(), &block.process), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(block.finite());
    InputStream stream(good);
    EXPECT_TRUE(state->load(p->plugin(), stream.stream()));
}

// --- bad input --------------------------------------------------------------------------------------

TEST(ClapBadInput, LifecycleMisuseIsRefused) {
    auto p = load();
    const clap_plugin* plugin = p->plugin();
    Block block(2, 16);
    {
        ClapHost::AudioScope audio;
        EXPECT_FALSE(plugin->start_processing(plugin));
        EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_ERROR);
    }
    for (double rate : {0.0, -44100.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(plugin->activate(plugin, rate, 1, 512)) << rate;
    EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 0));
    EXPECT_FALSE(plugin->activate(plugin, 48000.0, 64, 32));
#if !VESK_THREAD_CHECKS // where they are compiled in, this call ends the process (thread_checks_death_test)
    bool offMain = true;
    std::thread([&] { offMain = plugin->activate(plugin, 48000.0, 1, 512); }).join();
    EXPECT_FALSE(offMain);
#endif
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 512));
    {
        ClapHost::AudioScope audio;
        ASSERT_TRUE(plugin->start_processing(plugin));
        EXPECT_EQ(plugin->process(plugin, nullptr), CLAP_PROCESS_ERROR);
        plugin->reset(plugin);
        plugin->stop_processing(plugin);
    }
    plugin->deactivate(plugin);
    plugin->deactivate(plugin);
}

// Zero frames, events out of order, unknown ids, other event spaces and short headers: the known events
// apply, the rest are counted and logged at the next idle tick.
TEST(ClapBadInput, OddEventsAndZeroFrames) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    auto p = load();
    const clap_plugin* plugin = p->plugin();
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
    ASSERT_TRUE(plugin->start_processing(plugin));
    Block block(2, 0);
    block.in.add(paramValueEvent(50, Vesk::ParamOrder, 4.0));
    block.in.add(paramValueEvent(2, Vesk::ParamMix, 0.25)); // earlier than the one before
    block.in.add(paramValueEvent(0, 15, 1.0));
    block.in.add(paramValueEvent(0, 0xFFFFFFFFu, 1.0));
    AnyEvent foreign = paramValueEvent(0, Vesk::ParamWet, 0.1);
    foreign.header.space_id = 7;
    block.in.add(foreign);
    AnyEvent shortHeader = paramValueEvent(0, Vesk::ParamDry, 0.1);
    shortHeader.header.size = sizeof(clap_event_header);
    block.in.add(shortHeader);
    block.in.add(paramValueEvent(0, Vesk::ParamFltHz, NAN));
    moduleLog().take();
    EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE);
    p->idle();
    const std::string log = moduleLog().take();
    EXPECT_NE(log.find("ignored 5 CLAP input events"), std::string::npos) << log;

    const auto* params = extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
    double v = 0.0;
    params->get_value(plugin, Vesk::ParamOrder, &v);
    EXPECT_EQ(v, 4.0);
    params->get_value(plugin, Vesk::ParamMix, &v);
    EXPECT_EQ(v, 0.25);
    for (clap_id id : {Vesk::ParamWet, Vesk::ParamDry}) {
        params->get_value(plugin, id, &v);
        EXPECT_EQ(v, 0.5);
    }
    params->get_value(plugin, Vesk::ParamFltHz, &v);
    EXPECT_EQ(v, 22000.0);
}

// A block longer than the activated maximum is processed in pieces: the same output as the host
// handing the pieces one by one.
TEST(ClapBadInput, BlockAboveTheMaximumIsProcessedInPieces) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    auto a = load();
    auto b = load();
    for (auto* p : {a.get(), b.get()}) {
        ASSERT_TRUE(p->plugin()->activate(p->plugin(), 48000.0, 1, 64));
        ASSERT_TRUE(p->plugin()->start_processing(p->plugin()));
    }
    Block whole(2, 1000);
    EXPECT_EQ(a->plugin()->process(a->plugin(), &whole.process), CLAP_PROCESS_CONTINUE);
    Block pieces(2, 1000);
    for (uint32_t done = 0; done < 1000; done += 64) {
        std::vector<float*> at;
        for (auto& ch : pieces.data) at.push_back(ch.data() + done);
        clap_audio_buffer bus{at.data(), nullptr, 2, 0, 0};
        clap_process process = pieces.process;
        process.frames_count = std::min(64u, 1000u - done);
        process.audio_inputs = process.audio_outputs = &bus;
        ASSERT_EQ(b->plugin()->process(b->plugin(), &process), CLAP_PROCESS_CONTINUE);
    }
    EXPECT_EQ(whole.data, pieces.data);
}

// The ports ask for one sample size on both sides: a block with 32-bit inputs and 64-bit outputs is
// refused (and logged at the next idle tick); a constant input is read as it is.
TEST(ClapBadInput, MixedSampleSizesAreRefused) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    auto p = load();
    const clap_plugin* plugin = p->plugin();
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 16));
    ASSERT_TRUE(plugin->start_processing(plugin));
    Block block(2, 16);
    std::vector<double> wide(16, 0.0);
    double* wideChannels[2] = {wide.data(), wide.data()};
    clap_audio_buffer out{nullptr, wideChannels, 2, 0, 0};
    block.process.audio_outputs = &out;
    moduleLog().take();
    EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_ERROR);
    p->idle();
    EXPECT_NE(moduleLog().take().find("refused 1 blocks"), std::string::npos);

    Block constant(2, 16);
    for (auto& ch : constant.data) std::fill(ch.begin(), ch.end(), 0.25f);
    constant.bus.constant_mask = 3;
    EXPECT_EQ(plugin->process(plugin, &constant.process), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(constant.bus.constant_mask, 0u); // the outputs are not promised constant
    EXPECT_TRUE(constant.finite());
}

// A host without extensions (and one that hands no host record at all) still gets a working instance.
TEST(ClapBadInput, HostWithoutExtensionsOrRecord) {
    ClapHost::AudioScope audio; // the main thread is the audio thread too, as in an offline host

    void* handle = dlopen(VESK_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
    ASSERT_TRUE(entry->init(VESK_CLAP_MODULE));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ClapHost bare;
    bare.offerExtensions = false;
    clap_host noFunctions = *bare.record();
    noFunctions.get_extension = nullptr;
    for (const clap_host* host : std::vector<const clap_host*>{bare.record(), &noFunctions, nullptr}) {
        const clap_plugin* plugin = factory->create_plugin(factory, host, "io.PlimoAudio.Vesk");
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->init(plugin));
        ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 32));
        ASSERT_TRUE(plugin->start_processing(plugin));
        Block block(1, 32);
        block.process.out_events = nullptr;
        block.process.in_events = nullptr;
        EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE(block.finite());
        plugin->destroy(plugin); // still active: the wrapper deactivates first
    }
    entry->deinit();
    dlclose(handle);
}

} // namespace
