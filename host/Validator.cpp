/*
 * Runs a fixed, named list of checks against plug-in instances made by a factory. Each check is a
 * Checks method that makes fresh instances, drives their lifecycle steps, renders generated input
 * and events through them, and compares outputs, states or metadata; it returns a one-line summary
 * or throws CheckFailed or CheckSkipped. runCheck turns those exceptions, and any other
 * std::exception, into an outcome. run executes every check in a forked child through runIsolated
 * with a 600-second limit, so a crash or hang fails only that check, and prints one line per check
 * and a final tally.
 */
#include "host/Validator.h"

#include "host/AudioThreadAllocations.h"
#include "host/HostError.h"
#include "host/InfoReport.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace veskhost {

namespace {

using Planar = std::vector<std::vector<double>>;
using Step = Plugin::Step;

// A check's failure, with the reason its line shows.
struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A check that cannot be made here, with the reason.
struct CheckSkipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing ends the check at its first failure; runCheck reports the message as the reason.
[[noreturn]] void fail(const std::string& why) { throw CheckFailed(why); }

// Ten significant digits keep close values apart in messages, e.g. 0.1234567891 rather than a
// six-digit rounding.
std::string number(double v) {
    std::ostringstream s;
    s.precision(10);
    s << v;
    return s.str();
}

// For example makeConfig(48000, 512) reads "48000 Hz, block 512, 64-bit, stereo"; any channel
// count other than 1 is shown as stereo.
std::string describe(const ProcessConfig& c) {
    return number(c.sampleRate) + " Hz, block " + std::to_string(c.maxBlock) + ", " +
           std::to_string(c.precision) + "-bit, " + (c.channels == 1 ? "mono" : "stereo") +
           (c.inPlace ? ", in place" : "");
}

std::string describe(const ParameterInfo& p) {
    return "parameter " + std::to_string(p.id) + " \"" + p.title + "\"";
}

// Defaults: stereo, 64-bit samples and separate input and output buffers.
ProcessConfig makeConfig(double rate, int maxBlock, int channels = 2, int precision = 64,
                         bool inPlace = false) {
    ProcessConfig c;
    c.sampleRate = rate;
    c.maxBlock = maxBlock;
    c.channels = channels;
    c.precision = precision;
    c.inPlace = inPlace;
    return c;
}

// What a host may set: every parameter it shows that is not read-only.
std::vector<ParameterInfo> settable(const Plugin& p) {
    // Hidden parameters are left out as well as read-only ones; the order is that of parameters().
    std::vector<ParameterInfo> out;
    for (const ParameterInfo& info : p.parameters())
        if (!info.readOnly && !info.hidden) out.push_back(info);
    return out;
}

// Input for one block: fills `in` (planar, `frames` long) starting at frame `position` of the run.
using InputFn = std::function<void(double* const* in, int channels, int64_t position, int32_t frames)>;
// Events for one block of `frames` frames starting at `position`; sorted by offset.
using EventFn = std::function<void(int64_t position, int32_t frames, std::vector<HostEvent>& events)>;

// The engine sits in a shared_ptr so every copy of the returned function draws from one stream
// that continues across blocks; the position is ignored, so two renders with the same seed receive
// identical input, which the comparisons below depend on.
InputFn noise(uint32_t seed, double amplitude = 0.5) {
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine, amplitude](double* const* in, int channels, int64_t, int32_t frames) {
        // The range is [-amplitude, amplitude); the distribution holds no state worth keeping, so
        // it is made per call.
        std::uniform_real_distribution<double> d(-amplitude, amplitude);
        for (int c = 0; c < channels; ++c)
            for (int32_t f = 0; f < frames; ++f) in[c][f] = d(*engine);
    };
}

// Fills every channel with one value, e.g. 0.0 for the silence checks.
InputFn constant(double value) {
    return [value](double* const* in, int channels, int64_t, int32_t frames) {
        for (int c = 0; c < channels; ++c) std::fill(in[c], in[c] + frames, value);
    };
}

// Runs blocks through a started plug-in: block sizes cycle through `sizes` (0: a flush without
// events) until `total` frames; returns the output.
Planar render(Plugin& p, const ProcessConfig& c, const std::vector<int32_t>& sizes, int64_t total,
              const InputFn& input, const EventFn& events = {}) {
    // Buffers hold maxBlock frames, so every entry of sizes must be at most c.maxBlock.
    const auto channels = static_cast<size_t>(c.channels);
    const auto room = static_cast<size_t>(c.maxBlock);
    Planar in(channels, std::vector<double>(room)), out(channels, std::vector<double>(room));
    std::vector<const double*> inPtr(channels);
    std::vector<double*> fillPtr(channels), outPtr(channels);
    for (size_t ch = 0; ch < channels; ++ch) {
        // Input and fill pointers share the same storage: the input function writes through the
        // mutable ones and the plug-in reads through the const ones.
        inPtr[ch] = fillPtr[ch] = in[ch].data();
        outPtr[ch] = out[ch].data();
    }
    Planar result(channels);
    // Reserving the whole length up front keeps the result vectors from reallocating as blocks are
    // appended.
    for (auto& r : result) r.reserve(static_cast<size_t>(total));
    std::vector<HostEvent> blockEvents;
    int64_t position = 0;
    // Sizes are used cyclically; a zero entry advances nothing, so sizes must contain a positive
    // entry or position never reaches total.
    for (size_t i = 0; position < total; ++i) {
        // The last block is clipped to what remains: varying(8192) over 16384 frames sums to 13886
        // after one cycle, then 1, 17, 0 and 511 reach 14415, and the 8192 entry becomes 16384 -
        // 14415 = 1969.
        const int32_t frames =
            static_cast<int32_t>(std::min<int64_t>(sizes[i % sizes.size()], total - position));
        blockEvents.clear();
        // A zero-frame block gets neither events nor input, so it is a bare flush; event functions
        // may therefore assume frames > 0, as randomChanges does for its offset range.
        if (events && frames > 0) events(position, frames, blockEvents);
        if (frames > 0) input(fillPtr.data(), c.channels, position, frames);
        p.process(inPtr.data(), outPtr.data(), frames, blockEvents);
        // Only the frames processed in this block are appended; the rest of the output buffer is
        // stale.
        for (size_t ch = 0; ch < channels; ++ch)
            result[ch].insert(result[ch].end(), out[ch].begin(), out[ch].begin() + frames);
        position += frames;
    }
    return result;
}

// The first frame from `from` on with a sample that is not finite; -1 when there is none.
int64_t firstNonFinite(const Planar& a, int64_t from = 0) {
    // No channels means no frames; all channels are assumed as long as channel 0.
    if (a.empty()) return -1;
    // All channels are tested at each frame before moving on, so the earliest bad frame is
    // reported whichever channel holds it.
    for (size_t f = static_cast<size_t>(from); f < a[0].size(); ++f)
        for (const auto& ch : a)
            if (!std::isfinite(ch[f])) return static_cast<int64_t>(f);
    return -1;
}

void requireFinite(const Planar& a, const std::string& what, int64_t from = 0) {
    const int64_t f = firstNonFinite(a, from);
    if (f >= 0) fail(what + ": output not finite at frame " + std::to_string(f));
}

// Where two outputs first differ: "frame N, channel C (x against y)"; empty when identical.
std::string firstDifference(const Planar& a, const Planar& b) {
    // Samples are compared as bit patterns, so identical NaNs count as equal while 0.0 and -0.0
    // count as different.
    if (a.size() != b.size()) return "channel counts differ";
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size()) return "lengths differ";
        for (size_t f = 0; f < a[c].size(); ++f)
            if (std::memcmp(&a[c][f], &b[c][f], sizeof(double)) != 0)
                return "frame " + std::to_string(f) + ", channel " + std::to_string(c + 1) + " (" +
                       number(a[c][f]) + " against " + number(b[c][f]) + ")";
    }
    return {};
}

// Random parameter changes on the settable parameters, at random offsets, sorted by offset.
EventFn randomChanges(const std::vector<ParameterInfo>& params, uint32_t seed, int maxPerBlock) {
    // The shared engine makes two functions built with the same seed emit the same events when
    // called for the same block sequence, which lets two instances receive identical changes.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine, params, maxPerBlock](int64_t, int32_t frames, std::vector<HostEvent>& events) {
        // With no parameters the index range would be empty, so no events are added.
        if (params.empty()) return;
        // Between 0 and maxPerBlock changes per block, both ends included.
        std::uniform_int_distribution<int> count(0, maxPerBlock),
            which(0, static_cast<int>(params.size()) - 1);
        // Offsets lie in 0..frames-1; render only calls this for frames > 0.
        std::uniform_int_distribution<int32_t> offset(0, frames - 1);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        for (int n = count(*engine); n > 0; --n) {
            HostEvent e;
            e.paramId = params[static_cast<size_t>(which(*engine))].id;
            const double v = value(*engine);
            // Draws below 0.1 become 0.0 and above 0.9 become 1.0, so about a fifth of values hit
            // an end; 0.05 gives 0.0, 0.5 stays 0.5.
            e.normalized = v < 0.1 ? 0.0 : v > 0.9 ? 1.0 : v; // the ends often
            e.offset = offset(*engine);
            events.push_back(e);
        }
        // The stable sort orders by offset and keeps generation order among equal offsets; events
        // already in the vector are sorted along with the new ones.
        std::stable_sort(events.begin(), events.end(),
                         [](const HostEvent& a, const HostEvent& b) { return a.offset < b.offset; });
    };
}

// Each public method is one check; make_ refers to the validator's factory, and quick_ shrinks
// counts and lengths.
class Checks {
public:
    Checks(const Validator::Factory& make, bool quick) : make_(make), quick_(quick) {}

    std::unique_ptr<Plugin> fresh() {
        auto p = make_();
        // A factory that returns null fails the check rather than being dereferenced.
        if (!p) fail("the module made no instance");
        return p;
    }

    // Block sizes of the "varying" pattern, 0 (a flush) included.
    static std::vector<int32_t> varying(int maxBlock) {
        // Sizes of the varying pattern must fit maxBlock, so callers pass at least 4096; the two
        // zeros make render issue flushes mid-run.
        return {1, 17, 0, 511, maxBlock, 2, 64, 0, 4096, 3, 1000};
    }

    // The printed information of every load, and of an instance living beside another, must match
    // the first load's text exactly.
    std::string loadAndUnload() {
        const int loads = quick_ ? 3 : 10;
        std::string first;
        for (int i = 0; i < loads; ++i) {
            auto p = fresh();
            std::ostringstream text;
            printInfo(*p, text);
            if (i == 0)
                first = text.str();
            else if (text.str() != first)
                fail("load " + std::to_string(i + 1) + " describes the plug-in differently from the first");
        }
        // Two instances at once, destroyed in the order they were made.
        auto a = fresh();
        auto b = fresh();
        // Destroying a while b lives checks that b does not depend on a.
        a.reset();
        std::ostringstream text;
        printInfo(*b, text);
        if (text.str() != first)
            fail("a second instance alive beside another describes the plug-in differently");
        return std::to_string(loads) + " loads and two instances at once, the same information each time";
    }

    // Walks legal step orders, a reconfiguration, destruction while processing, and illegal
    // orders, then compares the illegally driven instance with a fresh one.
    std::string lifecycle() {
        const ProcessConfig c = makeConfig(48000, 512);
        auto accepted = [](bool ok, const char* what) {
            if (!ok) fail(std::string("refused ") + what + " in a legal order");
        };
        auto p = fresh();
        // Each cycle configures before activating, as a host does before every activation.
        for (int i = 0; i < 2; ++i) { // activation without processing
            p->configure(c);
            accepted(p->step(Step::Activate), "activate");
            accepted(p->step(Step::Deactivate), "deactivate");
        }
        p->configure(c);
        accepted(p->step(Step::Activate), "activate");
        for (int i = 0; i < 2; ++i) { // processing started and stopped twice in one activation
            accepted(p->step(Step::StartProcessing), "start processing");
            // Each restart gets its own noise stream; only finiteness is checked.
            requireFinite(render(*p, c, {512}, 2048, noise(1)), "processing restarted within one activation");
            accepted(p->step(Step::StopProcessing), "stop processing");
        }
        // Saving and restoring the same bytes while active must be accepted; neither call's result
        // is compared here.
        const std::vector<uint8_t> state = p->state(); // state calls while active
        p->setState(state);
        accepted(p->step(Step::Deactivate), "deactivate");
        // Another setup after deactivation: other rate, mono, the smaller samples where offered.
        const ProcessConfig other = makeConfig(44100, 128, 1, p->supportsPrecision(32) ? 32 : 64);
        p->start(other);
        requireFinite(render(*p, other, {128}, 1024, noise(2)), "a second setup after deactivation");
        p->stop();
        {
            // No stop is called: the instance is destroyed at the end of the scope while still
            // processing, and its output is not examined.
            auto closing = fresh(); // destroyed while processing, as when a project closes
            closing->start(c);
            render(*closing, c, {512}, 1024, noise(3));
        }

        // The illegal orders a host may send, on a fresh instance.
        auto q = fresh();
        int illegal = 0;
        // The step result is ignored: an illegal call may be refused, it only has to be survived;
        // the calls marked below total 8.
        auto send = [&](Step s) {
            q->step(s);
            ++illegal;
        };
        send(Step::Deactivate);      // never activated
        send(Step::StopProcessing);  // never started
        send(Step::StartProcessing); // before activation
        send(Step::StopProcessing);
        // These steps are part of a legal path and are not counted, though their results are not
        // checked either.
        q->configure(c);
        q->step(Step::Activate);
        send(Step::Activate); // twice
        q->step(Step::StartProcessing);
        send(Step::StartProcessing); // twice
        send(Step::Deactivate);      // while processing
        send(Step::Deactivate);      // twice
        // Afterwards it must work like a fresh instance.
        auto r = fresh();
        // Both instances get the same configuration and the same noise(4) input, so any bit of
        // difference comes from the illegal calls.
        q->start(c);
        r->start(c);
        const Planar afterIllegal = render(*q, c, {512}, 4096, noise(4));
        const Planar reference = render(*r, c, {512}, 4096, noise(4));
        requireFinite(afterIllegal, "after illegal lifecycle calls");
        const std::string diff = firstDifference(afterIllegal, reference);
        if (!diff.empty()) fail("after illegal lifecycle calls it sounds unlike a fresh instance at " + diff);
        return "legal orders accepted; " + std::to_string(illegal) +
               " illegal calls survived, and afterwards it sounds like a fresh instance";
    }

    // Checks the parameter list for stability across calls and instances, unique ids and names,
    // defaults in range, consistent mappings and bypass marks.
    std::string parameterMetadata() {
        auto p = fresh();
        auto other = fresh();
        const std::vector<ParameterInfo>& params = p->parameters();
        // A plug-in without parameters passes at once; none of the later checks apply.
        if (params.empty()) return "no parameters";
        auto same = [](const std::vector<ParameterInfo>& a, const std::vector<ParameterInfo>& b) {
            // The key ties references to the listed fields only, so fields not named here are
            // never compared.
            auto key = [](const ParameterInfo& x) {
                return std::tie(x.id, x.title, x.units, x.stepCount, x.defaultNormalized, x.defaultPlain,
                                x.minPlain, x.maxPlain, x.defaultText, x.automatable, x.readOnly, x.hidden,
                                x.bypass);
            };
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(),
                              [&](const auto& x, const auto& y) { return key(x) == key(y); });
        };
        // The cached list must match two fresh queries, catching lists that change from call to
        // call.
        if (!same(params, p->queryParameters()) || !same(params, p->queryParameters()))
            fail("the parameter list changes between calls");
        if (!same(params, other->queryParameters())) fail("two instances list different parameters");

        // emplace returns false for a key already present, which is how duplicate ids and names
        // are found.
        std::map<uint32_t, const ParameterInfo*> ids;
        std::map<std::string, const ParameterInfo*> titles;
        int bypasses = 0;
        const bool plainValues = p->info().plainValues;
        for (const ParameterInfo& info : params) {
            const std::string name = describe(info);
            if (!ids.emplace(info.id, &info).second) fail(name + ": its id is used twice");
            // Hidden parameters may lack a name or share one.
            if (!info.hidden) {
                if (info.title.empty()) fail(name + ": no name");
                if (!titles.emplace(info.title, &info).second) fail(name + ": its name is used twice");
            }
            // The isfinite test also rejects a NaN default, which would pass both comparisons.
            if (!std::isfinite(info.defaultNormalized) || info.defaultNormalized < 0.0 ||
                info.defaultNormalized > 1.0)
                fail(name + ": default " + number(info.defaultNormalized) +
                     " is outside the normalised range 0..1");
            // Taking min and max accepts ranges declared in either direction.
            const double lo = std::min(info.minPlain, info.maxPlain),
                         hi = std::max(info.minPlain, info.maxPlain);
            // The tolerance is relative to the span, with a floor: 0..20000 allows 2e-5, 0..1
            // allows 1e-9.
            const double slack = 1e-9 * std::max(1.0, hi - lo);
            if (!(info.defaultPlain >= lo - slack && info.defaultPlain <= hi + slack))
                fail(name + ": default " + number(info.defaultPlain) + " is outside its range " +
                     number(info.minPlain) + " .. " + number(info.maxPlain));
            if (info.stepCount < 0) fail(name + ": negative step count " + std::to_string(info.stepCount));
            // displayText of the default must reproduce the stored default text exactly.
            if (info.defaultText != p->displayText(info.id, info.defaultNormalized))
                fail(name + ": the default's text changes between calls");
            // Continuous: normalised to plain and back lands where it started. Stepped (the mapping may
            // be curved): each of the evenly spaced plain steps maps to its own normalised value and back.
            const int points = info.stepCount > 0 ? std::min(info.stepCount, 1000) : 20;
            // Starting below 0 lets the first step's normalised value pass the strictly increasing
            // test.
            double previous = -1.0;
            for (int k = 0; k <= points; ++k) {
                const double x = static_cast<double>(k) / points;
                if (info.stepCount == 0) {
                    const double plain = p->normalizedToPlain(info.id, x);
                    const double back = p->plainToNormalized(info.id, plain);
                    // Only formats with plain values must return the starting normalised value
                    // within 1e-6; others need only a finite plain value here.
                    if (!std::isfinite(plain) || (plainValues && !(std::abs(back - x) <= 1e-6)))
                        fail(name + ": normalised " + number(x) + " gives plain " + number(plain) +
                             ", which reads back as " + number(back));
                    // Plain values read off a display text are rounded: that value must read back as itself.
                    const double again = p->normalizedToPlain(info.id, back);
                    // Without plain values, converting the read-back normalised value again must
                    // reproduce the plain value within the slack.
                    if (!plainValues && !(std::abs(again - plain) <= slack))
                        fail(name + ": normalised " + number(x) + " gives plain " + number(plain) +
                             ", which reads back as " + number(back) + ", plain " + number(again));
                    continue;
                }
                // Steps are evenly spaced in plain units: min 0, max 4, stepCount 4 tests plain 0,
                // 1, 2, 3 and 4.
                const double plain = info.minPlain + x * (info.maxPlain - info.minPlain);
                const double n = p->plainToNormalized(info.id, plain);
                const double back = p->normalizedToPlain(info.id, n);
                if (!(n >= 0.0 && n <= 1.0) || !(std::abs(back - plain) <= slack + 1e-9))
                    fail(name + ": step " + number(plain) + " gives normalised " + number(n) +
                         ", which reads back as " + number(back));
                // Strictly increasing values mean no two steps collapse onto one normalised value.
                if (!(n > previous))
                    fail(name + ": steps " + std::to_string(k - 1) + " and " + std::to_string(k) +
                         " share a normalised value");
                previous = n;
            }
            if (info.bypass) {
                ++bypasses;
                // A bypass must be a two-state switch, which is stepCount 1.
                if (info.stepCount != 1)
                    fail(name + ": a bypass with " + std::to_string(info.stepCount) + " steps");
            }
        }
        // A format's bypass mark is for the plug-in's own bypass, where it offers one (CLAP hosts
        // bypass plug-ins that have none themselves).
        if (p->info().bypassFlag && bypasses > 1)
            fail(std::to_string(bypasses) + " parameters marked as bypass (at most one)");
        // Formats without a bypass flag must mark no parameter as bypass.
        if (!p->info().bypassFlag && bypasses != 0) fail("a bypass mark in a format that has none");
        return std::to_string(params.size()) +
               " parameters, the same each time; ids unique, defaults in range" +
               (bypasses == 1 ? ", one bypass" : "");
    }

    // For every settable parameter, value to text to value to text must give the same text twice,
    // so rounding within the text is allowed; stepped ones use up to 256 steps (32 quick),
    // continuous ones 101 points (17 quick).
    std::string textRoundTrip() {
        auto p = fresh();
        size_t values = 0;
        for (const ParameterInfo& info : settable(*p)) {
            const int points =
                info.stepCount > 0 ? std::min(info.stepCount, quick_ ? 32 : 256) : (quick_ ? 16 : 100);
            for (int k = 0; k <= points; ++k) {
                const double n = static_cast<double>(k) / points;
                const std::string text = p->displayText(info.id, n);
                if (text.empty()) fail(describe(info) + ": no text for " + number(n));
                const std::optional<double> read = p->parseText(info.id, text);
                if (!read)
                    fail(describe(info) + ": its text \"" + text + "\" (of " + number(n) +
                         ") is not read back");
                // The comparison is written negated so a NaN result fails as well.
                if (!(*read >= 0.0 && *read <= 1.0))
                    fail(describe(info) + ": the text \"" + text + "\" reads as " + number(*read) +
                         ", outside 0..1");
                const std::string again = p->displayText(info.id, *read);
                if (again != text)
                    fail(describe(info) + ": the text \"" + text + "\" reads back as " + number(*read) +
                         ", shown as \"" + again + "\"");
                ++values;
            }
        }
        return std::to_string(values) +
               " values of every settable parameter: text, value and text again agree";
    }

    // Runs every rate, offered precision, channel count and block pattern, in and out of place, on
    // fresh instances; full mode makes 9 × 2 × 7 × 2 = 252 runs per precision, quick mode 4 × 2 ×
    // 4 × 2 = 64.
    std::string processingMatrix() {
        auto probe = fresh();
        std::vector<int> precisions;
        for (int bits : {32, 64})
            if (probe->supportsPrecision(bits)) precisions.push_back(bits);
        if (precisions.empty()) fail("the plug-in offers neither 32- nor 64-bit samples");
        // The probe only answers which precisions exist and is released before the runs.
        probe.reset();
        const std::vector<double> rates =
            quick_
                ? std::vector<double>{22050, 48000, 384000, 1234.5678}
                : std::vector<double>{22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000, 1234.5678};
        constexpr int largest = 8192;
        const std::vector<int> fixed =
            quick_ ? std::vector<int>{1, 17, 4096} : std::vector<int>{1, 2, 17, 511, 4096, largest};
        int runs = 0;
        for (double rate : rates) {
            for (int bits : precisions) {
                for (int channels : {1, 2}) {
                    // One index past the fixed sizes stands for the varying pattern with maxBlock
                    // 8192.
                    for (int pattern = 0; pattern <= static_cast<int>(fixed.size()); ++pattern) {
                        const bool vary = pattern == static_cast<int>(fixed.size());
                        const int maxBlock = vary ? largest : fixed[static_cast<size_t>(pattern)];
                        const std::vector<int32_t> sizes =
                            vary ? varying(largest) : std::vector<int32_t>{maxBlock};
                        // At least two blocks are rendered: a 4096 block in quick mode gives
                        // max(2048, 8192) = 8192 frames.
                        const int64_t total = std::max<int64_t>(quick_ ? 2048 : 8192, 2 * maxBlock);
                        // Indexed by the bool: 0 out of place, 1 in place.
                        Planar outputs[2];
                        for (bool inPlace : {false, true}) {
                            const ProcessConfig c = makeConfig(rate, maxBlock, channels, bits, inPlace);
                            auto p = fresh();
                            p->start(c);
                            // Both runs use the same noise(7) input on separate fresh instances,
                            // so they must match bit for bit.
                            outputs[inPlace] = render(*p, c, sizes, total, noise(7));
                            requireFinite(outputs[inPlace], describe(c) + (vary ? ", varying blocks" : ""));
                            ++runs;
                        }
                        const std::string diff = firstDifference(outputs[0], outputs[1]);
                        if (!diff.empty())
                            fail(describe(makeConfig(rate, maxBlock, channels, bits)) +
                                 (vary ? ", varying blocks" : "") +
                                 ": in place differs from out of place at " + diff);
                    }
                }
            }
        }
        std::string bits;
        for (int b : precisions) bits += (bits.empty() ? "" : " and ") + std::to_string(b);
        return std::to_string(runs) + " runs over " + std::to_string(rates.size()) + " rates, " + bits +
               "-bit samples, mono and stereo, in and out of place: finite, in place equal to out of place";
    }

    // Sends zero-frame flushes without and with events, then checks that a flush's events change
    // the state as the same events in a one-frame block do.
    std::string zeroFrameFlush() {
        const ProcessConfig c = makeConfig(48000, 512);
        // The parameter list comes from a temporary instance destroyed at the end of this
        // statement.
        const std::vector<ParameterInfo> params = settable(*fresh());
        // One change of every settable parameter (away from its default), and a controller.
        std::vector<HostEvent> changes;
        for (const ParameterInfo& info : params) {
            HostEvent e;
            e.paramId = info.id;
            // Each value is pushed to the far end from its default: a default below 0.5 goes to
            // 1.0, otherwise to 0.0.
            e.normalized = info.defaultNormalized < 0.5 ? 1.0 : 0.0;
            changes.push_back(e);
        }
        HostEvent cc;
        cc.kind = HostEvent::Kind::ControlChange;
        // Controller 7, value 90, at the event's default channel and offset.
        cc.controller = 7;
        cc.value = 90;
        changes.push_back(cc);

        auto flushed = fresh();
        flushed->start(c);
        requireFinite(render(*flushed, c, {512}, 2048, noise(11)), "before the flush");
        // Null buffers with zero frames: the plug-in must not touch any audio pointer.
        flushed->process(nullptr, nullptr, 0, {});
        flushed->process(nullptr, nullptr, 0, changes);
        requireFinite(render(*flushed, c, {512, 0, 17}, 2048, noise(12)), "after zero-frame flushes");
        // The changes of a flush arrive as those of a block do.
        auto blocked = fresh();
        blocked->start(c);
        // The same 2048 frames of noise(11) bring this instance to the flushed one's point before
        // the changes.
        render(*blocked, c, {512}, 2048, noise(11));
        std::vector<HostEvent> atStart = changes;
        // The single one-frame block carries the changes in place of any generated events.
        render(*blocked, c, {1}, 1, constant(0.0),
               [&](int64_t, int32_t, std::vector<HostEvent>& e) { e = atStart; });
        // The flushed instance has also processed a further 2048 frames since, so only what the
        // state holds is compared.
        if (flushed->state() != blocked->state())
            fail("the changes sent with a zero-frame flush did not arrive as they do with a block");
        return "flushes without and with " + std::to_string(changes.size()) +
               " events: no crash, finite output, the changes arrive";
    }

    // For each offered precision, silence in must stay below 1e-7 with no subnormal values, and so
    // must the tail after half a second of noise.
    std::string silence() {
        std::string checked;
        auto probe = fresh();
        for (int bits : {64, 32}) {
            if (!probe->supportsPrecision(bits)) continue;
            const ProcessConfig c = makeConfig(48000, 512, 2, bits);
            // The smallest normal number of the precision; any nonzero value of smaller magnitude
            // is subnormal there, tested in doubles even for 32-bit output.
            const double tiny = bits == 32 ? FLT_MIN : DBL_MIN;
            const std::string what = std::to_string(bits) + "-bit";
            auto subnormalAt = [tiny](const Planar& a) -> int64_t {
                for (const auto& ch : a)
                    for (size_t f = 0; f < ch.size(); ++f)
                        if (ch[f] != 0.0 && std::abs(ch[f]) < tiny) return static_cast<int64_t>(f);
                return -1;
            };
            auto p = fresh();
            p->start(c);
            // 96000 frames are two seconds at 48 kHz.
            const Planar quiet = render(*p, c, {512}, 96000, constant(0.0));
            for (const auto& ch : quiet)
                for (size_t f = 0; f < ch.size(); ++f)
                    if (!(std::abs(ch[f]) <= 1e-7))
                        fail(what + ": silence in gives " + number(ch[f]) + " out at frame " +
                             std::to_string(f));
            if (const int64_t f = subnormalAt(quiet); f >= 0)
                fail(what + ": a subnormal number at frame " + std::to_string(f) + " of silence");
            // The tail after a signal decays without subnormal numbers.
            render(*p, c, {512}, 24000, noise(13));
            // The tail lasts 2 s in quick mode and 5 s otherwise.
            const Planar tail = render(*p, c, {512}, quick_ ? 96000 : 240000, constant(0.0));
            requireFinite(tail, what + " tail");
            if (const int64_t f = subnormalAt(tail); f >= 0)
                fail(what + ": a subnormal number at frame " + std::to_string(f) +
                     " of the tail after a signal");
            checked += (checked.empty() ? "" : " and ") + what;
        }
        return "silence in, silence out (below -140 dBFS), no subnormal numbers, " + checked;
    }

    // Feeds each kind of hostile input for four blocks between clean noise, per precision, and
    // requires finite output afterwards.
    std::string hostileInput() {
        struct Kind {
            const char* name;
            std::function<double(int64_t)> sample;
            // When true, the output must be finite from frame 0, not only after recovery.
            bool finiteInput;
        };
        const double inf = std::numeric_limits<double>::infinity();
        const Kind kinds[] = {
            {"NaN", [](int64_t) { return std::numeric_limits<double>::quiet_NaN(); }, false},
            {"+infinity", [inf](int64_t) { return inf; }, false},
            {"-infinity", [inf](int64_t) { return -inf; }, false},
            {"alternating infinities", [inf](int64_t i) { return i % 2 ? inf : -inf; }, false},
            {"1e30", [](int64_t i) { return i % 7 ? 1e30 : -1e30; }, true},
            {"a full-scale square wave", [](int64_t i) { return (i / 24) % 2 ? 1.0 : -1.0; }, true},
        };
        constexpr int32_t block = 512;
        // Four clean blocks, four hostile and ten clean again: 18 × 512 = 9216 frames.
        constexpr int clean = 4, hostile = 4, after = 10;
        auto probe = fresh();
        std::vector<int> precisions;
        for (int bits : {64, 32})
            if (probe->supportsPrecision(bits)) precisions.push_back(bits);
        for (int bits : precisions) {
            for (const Kind& k : kinds) {
                const ProcessConfig c = makeConfig(48000, block, 2, bits);
                auto p = fresh();
                p->start(c);
                // One noise stream serves all clean blocks; hostile blocks do not draw from it.
                InputFn clean1 = noise(17);
                InputFn input = [&](double* const* in, int channels, int64_t position, int32_t frames) {
                    // Blocks 4 to 7, frames 2048 to 4095, carry the hostile samples.
                    const int64_t index = position / block;
                    if (index >= clean && index < clean + hostile) {
                        for (int ch = 0; ch < channels; ++ch)
                            for (int32_t f = 0; f < frames; ++f) in[ch][f] = k.sample(position + f);
                    } else {
                        clean1(in, channels, position, frames);
                    }
                };
                const Planar out = render(*p, c, {block}, block * (clean + hostile + after), input);
                const std::string what = std::to_string(bits) + "-bit, after " + k.name;
                // Non-finite kinds are checked from frame 512 × 10 = 5120, two blocks after the
                // hostile ones end at 4096.
                requireFinite(out, what + " input", k.finiteInput ? 0 : block * (clean + hostile + 2));
            }
        }
        return "NaN, infinities, 1e30 and full-scale squares at 32 and 64 bits: finite within two blocks of "
               "clean input";
    }

    // Two fresh instances receive the same noise and the same seeded random changes, so their
    // outputs must match bit for bit.
    std::string randomParameterChanges() {
        const ProcessConfig c = makeConfig(48000, 4096);
        const int64_t total = quick_ ? 24000 : 96000;
        Planar outputs[2];
        for (Planar& out : outputs) {
            auto p = fresh();
            p->start(c);
            // maxBlock 4096 is the largest entry of varying(4096), so every block fits the
            // buffers.
            out = render(*p, c, varying(4096), total, noise(19), randomChanges(settable(*p), 23, 6));
            requireFinite(out, "random parameter changes");
        }
        const std::string diff = firstDifference(outputs[0], outputs[1]);
        if (!diff.empty()) fail("the same changes on two instances sound different at " + diff);
        return "random values at random offsets in varying blocks: finite, the same on two instances";
    }

    // Sends all 128 controllers with random values at random offsets in every block, for 32
    // blocks.
    std::string midiControllers() {
        const ProcessConfig c = makeConfig(48000, 512);
        auto p = fresh();
        p->start(c);
        std::mt19937 engine(29);
        int sent = 0;
        const EventFn controllers = [&](int64_t position, int32_t frames, std::vector<HostEvent>& events) {
            // The channel changes per 512-frame block, so 32 blocks visit each of the 16 channels
            // twice, with every controller of a block on one channel.
            const auto firstChannel = static_cast<int>(position / 512) % 16;
            std::uniform_int_distribution<int32_t> offset(0, frames - 1);
            for (int cc = 0; cc < 128; ++cc) {
                HostEvent e;
                e.kind = HostEvent::Kind::ControlChange;
                e.channel = firstChannel;
                e.controller = cc;
                // Values and offsets draw from one engine in sequence; the run sends 32 × 128 =
                // 4096 controllers.
                e.value = static_cast<int>(engine() % 128);
                e.offset = offset(engine);
                events.push_back(e);
                ++sent;
            }
            std::stable_sort(events.begin(), events.end(),
                             [](const HostEvent& a, const HostEvent& b) { return a.offset < b.offset; });
        };
        requireFinite(render(*p, c, {512}, 512 * 32, noise(31), controllers), "MIDI controllers");
        return std::to_string(sent) + " controllers 0..127 on all 16 channels: finite output";
    }

    // States must be repeatable on fresh and on changed instances, survive a restore byte for
    // byte, and make a restored instance sound like the saved one.
    std::string stateRoundTrip() {
        const ProcessConfig c = makeConfig(48000, 512);
        auto a = fresh();
        if (a->state() != a->state()) fail("two saves of a fresh instance differ");
        if (a->state() != fresh()->state()) fail("two fresh instances save different states");
        a->start(c);
        // Four blocks with up to eight random changes each move the state away from the defaults.
        render(*a, c, {512}, 2048, noise(37), randomChanges(settable(*a), 41, 8));
        const std::vector<uint8_t> saved = a->state();
        const std::vector<uint8_t> again = a->state();
        if (saved != again)
            fail("two saves in a row differ (" + std::to_string(saved.size()) + " and " +
                 std::to_string(again.size()) + " bytes)");
        auto b = fresh();
        b->setState(saved);
        const std::vector<uint8_t> restored = b->state();
        if (restored != saved)
            fail("restored into a fresh instance and saved again, the state differs (" +
                 std::to_string(saved.size()) + " and " + std::to_string(restored.size()) + " bytes)");
        // a is stopped and started again so both instances begin a new processing run from the
        // same state before receiving the same noise(43).
        a->stop();
        a->start(c);
        b->start(c);
        const Planar original = render(*a, c, {512}, 8192, noise(43));
        const std::string diff = firstDifference(original, render(*b, c, {512}, 8192, noise(43)));
        if (!diff.empty()) fail("the restored instance sounds unlike the saved one at " + diff);
        return std::to_string(saved.size()) +
               "-byte state: the same bytes after restoring into a fresh instance, and the same sound";
    }

    // Feeds truncated and random states to a changed instance: a refusal is a HostError and must
    // leave the state bytes untouched; an acceptance is followed by restoring the valid state.
    std::string hostileStates() {
        auto p = fresh();
        const ProcessConfig c = makeConfig(48000, 512);
        p->start(c);
        render(*p, c, {512}, 1024, noise(47), randomChanges(settable(*p), 53, 8));
        const std::vector<uint8_t> valid = p->state();
        std::mt19937 engine(59);
        std::vector<size_t> cuts;
        // Small states are cut at every length from 0 to size - 1; a 10000-byte state instead gets
        // lengths 0..63, 9999 down to 9936 and 256 random ones.
        if (valid.size() <= (quick_ ? 512u : 4096u)) {
            for (size_t n = 0; n < valid.size(); ++n) cuts.push_back(n);
        } else {
            // Cuts from the end start at size - 1, so the whole state is never among them.
            for (size_t n = 0; n < 64; ++n) cuts.push_back(n), cuts.push_back(valid.size() - 1 - n);
            for (int i = 0; i < 256; ++i) cuts.push_back(engine() % valid.size());
        }
        auto refusedKeepsState = [&](const std::string& what) {
            if (p->state() != valid) fail(what + " was refused but changed the instance's state");
        };
        // One shorter length may be a complete state of its own (the plug-in's chunk without a flag
        // that another format does not keep); taken, it is saved again in full, starting with its bytes.
        std::optional<size_t> complete;
        for (size_t n : cuts) {
            const std::string what =
                "a state cut to " + std::to_string(n) + " of " + std::to_string(valid.size()) + " bytes";
            try {
                // The span covers the first n bytes of the valid state.
                p->setState(std::span<const uint8_t>(valid.data(), n));
            } catch (const HostError&) {
                refusedKeepsState(what);
                continue;
            }
            const std::vector<uint8_t> taken = p->state();
            // An accepted cut must save again at full length and begin with the bytes it was
            // given.
            if (taken.size() != valid.size() || !std::equal(valid.begin(), valid.begin() + n, taken.begin()))
                fail(what + " was accepted and lost what it held");
            // Only one cut length may be accepted; the same length drawn again among the random
            // cuts is allowed.
            if (complete && *complete != n)
                fail(what + " was accepted, as was one cut to " + std::to_string(*complete) + " bytes");
            complete = n;
            p->setState(valid);
        }
        const int randoms = quick_ ? 50 : 300;
        int refused = 0;
        for (int i = 0; i < randoms; ++i) {
            // Random lengths run from 0 to twice the valid size plus 15.
            std::vector<uint8_t> junk(engine() % (2 * valid.size() + 16));
            for (uint8_t& b : junk) b = static_cast<uint8_t>(engine());
            // Every odd attempt starts with the valid state's first 8 bytes, or all of it when
            // shorter, so a format's leading bytes look right.
            if (i % 2 && junk.size() >= 8)
                std::copy_n(valid.begin(), std::min<size_t>(8, valid.size()), junk.begin());
            try {
                p->setState(junk);
            } catch (const HostError&) {
                refusedKeepsState("a random state of " + std::to_string(junk.size()) + " bytes");
                ++refused;
                continue;
            }
            // An accepted random state is not examined, only replaced.
            p->setState(valid); // accepted: put the valid one back
        }
        // After all refusals and replacements the instance must still produce finite output.
        requireFinite(render(*p, c, {512}, 4096, noise(61)), "after refused states");
        return std::to_string(cuts.size()) + " truncated states: all refused" +
               (complete ? " but the complete one of " + std::to_string(*complete) + " bytes" : "") + ", " +
               std::to_string(refused) + " of " + std::to_string(randoms) +
               " random ones refused and the rest survived; the state unchanged after each refusal";
    }

    // Renders on a second thread while the main thread sets parameters and saves states, then
    // checks the output and that the final state restores to the same bytes.
    std::string threads() {
        const ProcessConfig c = makeConfig(48000, 512);
        auto p = fresh();
        const std::vector<ParameterInfo> params = settable(*p);
        p->start(c);
        std::atomic<bool> done{false};
        Planar out;
        std::string audioError;
        // Exceptions are caught inside the thread and stored, since one escaping the thread
        // function would terminate the process.
        std::thread audio([&] {
            try {
                out = render(*p, c, {512, 17, 0, 300}, quick_ ? 24000 : 96000, noise(67),
                             randomChanges(params, 71, 4));
            } catch (const std::exception& e) {
                audioError = e.what();
            }
            // done is set after out and audioError are written; they are read only after join.
            done = true;
        });
        std::mt19937 engine(73);
        int edits = 0, saves = 0;
        // The main thread keeps editing and saving until the render ends, so the counts depend on
        // timing.
        while (!done) {
            if (!params.empty()) {
                // Values run from 0.000 to 1.000 in steps of 0.001.
                p->setParameter(params[engine() % params.size()].id, (engine() % 1001) / 1000.0);
                ++edits;
            }
            p->state();
            ++saves;
        }
        audio.join();
        if (!audioError.empty()) fail("processing beside the main thread: " + audioError);
        requireFinite(out, "processing while another thread edits and saves");
        const std::vector<uint8_t> saved = p->state();
        auto b = fresh();
        b->setState(saved);
        if (b->state() != saved) fail("the state saved after the run does not restore to the same bytes");
        return std::to_string(edits) + " parameter edits and " + std::to_string(saves) +
               " saves on the main thread while processing: finite output, a state that restores";
    }

    // Counts heap allocations on the audio thread over steady processing after a warm-up and fails
    // on any.
    std::string audioThreadAllocations() {
        if (!AudioThreadAllocations::available())
            throw CheckSkipped(
                "not measured: this vesk-host is a sanitizer build, whose runtime owns malloc");
        const ProcessConfig c = makeConfig(48000, 512);
        auto p = fresh();
        p->start(c);
        long counted = 0;
        std::string error;
        const int blocks = quick_ ? 64 : 512;
        std::thread audio([&] {
            try {
                const auto channels = static_cast<size_t>(c.channels);
                // All buffers and pointer lists are allocated before counting starts.
                Planar in(channels, std::vector<double>(512)), out(channels, std::vector<double>(512));
                std::vector<const double*> inPtr;
                std::vector<double*> outPtr;
                for (size_t ch = 0; ch < channels; ++ch)
                    inPtr.push_back(in[ch].data()), outPtr.push_back(out[ch].data());
                std::mt19937 engine(79);
                auto block = [&] {
                    for (auto& ch : in)
                        for (double& x : ch) x = static_cast<double>(engine()) / 4294967296.0 - 0.5;
                    p->process(inPtr.data(), outPtr.data(), 512, {});
                };
                // Allocations during the 32 warm-up blocks are not counted.
                for (int i = 0; i < 32; ++i) block(); // warm up
                // The counter is created after warm-up and read before leaving scope, so only the
                // measured blocks fall within it, all on this thread.
                AudioThreadAllocations allocations;
                for (int i = 0; i < blocks; ++i) block();
                counted = allocations.count();
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        audio.join();
        if (!error.empty()) fail(error);
        if (counted != 0)
            fail(std::to_string(counted) + " heap allocations on the audio thread in " +
                 std::to_string(blocks) + " blocks of steady processing");
        return "no heap allocation on the audio thread in " + std::to_string(blocks) +
               " blocks of steady processing";
    }

private:
    const Validator::Factory& make_;
    bool quick_;
};

// The table's order is the order of checks() and so of a full run; runCheck matches the names
// exactly.
const std::vector<std::pair<std::string, std::string (Checks::*)()>>& table() {
    static const std::vector<std::pair<std::string, std::string (Checks::*)()>> checks = {
        {"load and unload", &Checks::loadAndUnload},
        {"lifecycle", &Checks::lifecycle},
        {"parameter metadata", &Checks::parameterMetadata},
        {"parameter text", &Checks::textRoundTrip},
        {"processing matrix", &Checks::processingMatrix},
        {"zero-frame flush", &Checks::zeroFrameFlush},
        {"silence", &Checks::silence},
        {"hostile input", &Checks::hostileInput},
        {"parameter changes", &Checks::randomParameterChanges},
        {"MIDI controllers", &Checks::midiControllers},
        {"state round trip", &Checks::stateRoundTrip},
        {"hostile states", &Checks::hostileStates},
        {"threads", &Checks::threads},
        {"audio thread allocation", &Checks::audioThreadAllocations},
    };
    return checks;
}

const char* word(Validator::Outcome o) {
    // Any outcome other than Pass or Skip is printed as FAIL.
    return o == Validator::Outcome::Pass ? "pass" : o == Validator::Outcome::Skip ? "skip" : "FAIL";
}

} // namespace

Validator::Validator(Factory factory, bool quick) : factory_(std::move(factory)), quick_(quick) {}

std::vector<std::string> Validator::checks() {
    std::vector<std::string> names;
    for (const auto& [name, fn] : table()) names.push_back(name);
    return names;
}

// Builds a new Checks for each call; CheckSkipped and CheckFailed are caught before
// std::exception, which they derive from, so plug-in errors such as HostError get the prefix while
// check failures keep their own message.
Validator::Result Validator::runCheck(const std::string& check) {
    for (const auto& [name, fn] : table()) {
        if (name != check) continue;
        Result r;
        try {
            Checks checks(factory_, quick_);
            r = {"", Outcome::Pass, (checks.*fn)()};
        } catch (const CheckSkipped& e) {
            r = {"", Outcome::Skip, e.what()};
        } catch (const CheckFailed& e) {
            r = {"", Outcome::Fail, e.what()};
        } catch (const std::exception& e) {
            r = {"", Outcome::Fail, std::string("a plug-in call failed: ") + e.what()};
        }
        // The name is filled in after the try because the results built inside leave it empty.
        r.check = name;
        return r;
    }
    // An unknown name is a host error rather than a failed check.
    throw HostError("no check named \"" + check + "\"");
}

namespace {

// Runs one check in a child process and reads its result from a pipe; a crash or a hang is a failure.
Validator::Result runIsolated(Validator& validator, const std::string& check, int timeoutSeconds) {
    // Starts as a failure so every early exit reports Fail.
    Validator::Result result{check, Validator::Outcome::Fail, ""};
    int fds[2];
    if (pipe(fds) != 0) throw HostError(std::string("cannot run a check: ") + std::strerror(errno));
    // Flushing all stdio streams before fork keeps buffered output from being written twice, once
    // by each process.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw HostError(std::string("cannot run a check: ") + std::strerror(errno));
    if (child == 0) {
        close(fds[0]);
        // The check runs in the child's copy of the process, so a crash or hang there cannot take
        // the parent down.
        const Validator::Result r = validator.runCheck(check);
        // The first character is '0' plus the outcome's value, followed by the reason text.
        const std::string message =
            std::string(1, static_cast<char>('0' + static_cast<int>(r.outcome))) + r.reason;
        // write may take only part of the message, so the loop continues from where it stopped and
        // gives up on an error.
        for (size_t done = 0; done < message.size();) {
            const ssize_t n = write(fds[1], message.data() + done, message.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // _exit leaves at once without destructors, atexit handlers or another stdio flush in the
        // child.
        _exit(0);
    }
    // With its own write end closed, the parent reads end-of-file once the child's end closes at
    // exit.
    close(fds[1]);
    std::string message;
    bool timedOut = false;
    // The deadline is fixed once; each poll waits only for the time left, never less than zero.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the deadline passed; other poll errors are treated the same, and the child is
        // killed.
        if (ready <= 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of zero is end-of-file: the child has finished writing.
        if (n <= 0) break;
        message.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child, also after a kill, retrying when a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        result.reason = "no result within " + std::to_string(timeoutSeconds) + " s (hung?)";
    } else if (WIFSIGNALED(status)) {
        result.reason = std::string("the plug-in crashed the host: ") + strsignal(WTERMSIG(status));
    } else if (message.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.reason =
            "the check ended without a result (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    } else {
        // Decodes the leading digit back into the outcome; the rest is the reason.
        result.outcome = static_cast<Validator::Outcome>(message[0] - '0');
        result.reason = message.substr(1);
    }
    return result;
}

} // namespace

// Runs each check in its own child with a 600-second limit and flushes after every line so the
// report shows progress; skipped checks do not count as failures, and true means none failed.
bool Validator::run(FILE* report) {
    int failed = 0, count = 0;
    for (const std::string& check : checks()) {
        const Result r = runIsolated(*this, check, 600);
        std::fprintf(report, "%s %s: %s\n", word(r.outcome), r.check.c_str(), r.reason.c_str());
        std::fflush(report);
        failed += r.outcome == Outcome::Fail;
        ++count;
    }
    std::fprintf(report, "result: %s, %d of %d checks failed\n", failed ? "FAIL" : "pass", failed, count);
    std::fflush(report);
    return failed == 0;
}

} // namespace veskhost
