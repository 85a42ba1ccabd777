// Loads the built VST 2.4 module with dlopen and drives its two exports and its effect record as a
// host does: instances, the "Empty" program, the chunks, failed construction and bad input.
#include "host/SharedLibrary.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

// The replacements pair malloc with free; GCC cannot see that through inlined operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Allocation failure on demand: the module's operator new binds to this program's (exported) one.
std::atomic<int> allocationsBeforeFailure{-1};
// Allocations above the ceiling fail; the largest size asked for is kept.
std::atomic<std::size_t> allocationCeiling{SIZE_MAX};
// Kept across calls and only ever raised, so a test sets it to 0 before the calls it wants to
// measure.
std::atomic<std::size_t> largestAllocation{0};

// Each call uses up one from allocationsBeforeFailure while it is 0 or more, and the call that
// finds it at 0 throws; -1 means allocation never fails on purpose. With 3, the first three calls
// see 3, 2 and 1 and succeed, the fourth sees 0, moves it to -1 and throws, and every later call
// succeeds again, so each setting causes exactly one failure.
void* allocate(std::size_t size) {
    int left = allocationsBeforeFailure.load();
    // On a lost race compare_exchange_weak reloads left and the loop retries; it ends without
    // writing once left is negative.
    while (left >= 0 && !allocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) throw std::bad_alloc();
    std::size_t largest = largestAllocation.load();
    // The size is recorded before the ceiling check, so a refused request still shows as the
    // largest asked for.
    while (size > largest && !largestAllocation.compare_exchange_weak(largest, size)) {
    }
    if (size > allocationCeiling.load()) throw std::bad_alloc();
    // malloc(0) may return null; asking for one byte keeps a zero-size new from being reported as
    // failure.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

// Replacing the global operators routes every allocation, the module's included, through allocate.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Every delete form uses free, matching the malloc in allocate; the sized forms ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

// These opcodes are not named in the effect header used here; they appear only in the list of
// opcodes the module answers.
constexpr int kEffGetTailSize = 52;
constexpr int kEffBeginSetProgram = 67;
constexpr int kEffEndSetProgram = 68;

// What the plug-in asked of the host callback, per callback.
struct CallLog {
    // Every callback call in order, with the effect the plug-in passed and the opcode.
    std::vector<std::pair<AEffect*, int>> calls;
};
// Global so the plain function callbacks can reach them; each callback writes only to its own log.
CallLog logA, logB;
VstTimeInfo timeInfo{};

// Answers version and time, the latter with a pointer to one shared zeroed record; every other
// opcode gets 0.
VstIntPtr record(CallLog& log, AEffect* effect, int opcode) {
    log.calls.emplace_back(effect, opcode);
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterGetTime) return reinterpret_cast<VstIntPtr>(&timeInfo);
    return 0;
}
VstIntPtr callbackA(AEffect* e, int opcode, int, VstIntPtr, void*, float) { return record(logA, e, opcode); }
VstIntPtr callbackB(AEffect* e, int opcode, int, VstIntPtr, void*, float) { return record(logB, e, opcode); }

// Each test loads the module anew. library is declared before the two entry points, so it is
// constructed first and symbol lookup has a loaded library.
class Vst2Module : public ::testing::Test {
protected:
    veskhost::SharedLibrary library{VESK_VST2_MODULE};
    Entry pluginMain = reinterpret_cast<Entry>(library.symbol("VSTPluginMain"));
    Entry main = reinterpret_cast<Entry>(library.symbol("main"));

    static VstIntPtr call(AEffect* e, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.0f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    // A null entry means VSTPluginMain; effOpen is sent only when the entry point returned an
    // effect.
    AEffect* open(Entry entry = nullptr, audioMasterCallback cb = callbackA) {
        AEffect* e = (entry ? entry : pluginMain)(cb);
        if (e) call(e, effOpen);
        return e;
    }
    static void close(AEffect* e) { call(e, effClose); }
    // Index 0 asks for the bank, 1 for one program. The bytes are copied out, and a non-positive
    // size or null data gives an empty vector.
    static std::vector<uint8_t> chunk(AEffect* e, bool bank) {
        void* data = nullptr;
        const VstIntPtr n = call(e, effGetChunk, bank ? 0 : 1, 0, &data);
        if (n <= 0 || !data) return {};
        return {static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n};
    }
    static std::vector<float> values(AEffect* e) {
        std::vector<float> v;
        for (int i = 0; i < e->numParams; ++i) v.push_back(e->getParameter(e, i));
        return v;
    }
    // Input and output are the same buffers, so the 16 frames of silence are processed in place.
    static void process(AEffect* e) {
        float buf[2][16] = {};
        float* io[2] = {buf[0], buf[1]};
        e->processReplacing(e, io, io, 16);
    }
};

// The bytes of the 148-byte state chunk of a fresh instance with "order" 5 (version, empty map,
// 15.0, the values, scale 1.0) are checked through the bank layout.
const uint8_t kHeader[] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};

} // namespace

TEST_F(Vst2Module, ExportsGiveDistinctInstancesCallingTheirOwnCallback) {
    ASSERT_NE(pluginMain, nullptr);
    ASSERT_NE(main, nullptr);
    AEffect* a = open(main, callbackA);
    AEffect* b = open(pluginMain, callbackB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->object, b->object);
    EXPECT_EQ(a->magic, kEffectMagic);
    EXPECT_EQ(a->uniqueID, CCONST('V', 'e', 's', 'k'));
    EXPECT_EQ(a->version, 10108);
    EXPECT_EQ(call(a, effGetVendorVersion), 10108);
    EXPECT_EQ(a->numParams, 15);
    EXPECT_EQ(a->numPrograms, 1);
    EXPECT_EQ(a->numInputs, 2);
    EXPECT_EQ(a->numOutputs, 2);
    EXPECT_EQ(a->flags,
              effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks);

    // Cleared after opening so only callbacks made while processing are checked.
    logA.calls.clear(), logB.calls.clear();
    process(a);
    process(b);
    ASSERT_FALSE(logA.calls.empty());
    ASSERT_FALSE(logB.calls.empty());
    // Each instance must call back with its own effect pointer, through its own callback.
    for (const auto& [effect, opcode] : logA.calls) EXPECT_EQ(effect, a);
    for (const auto& [effect, opcode] : logB.calls) EXPECT_EQ(effect, b);
    close(a);
    close(b);
}

TEST_F(Vst2Module, OneProgramNamedEmptyHoldingTheDefaults) {
    AEffect* e = open();
    char name[kVstMaxProgNameLen] = {};
    EXPECT_EQ(call(e, effGetProgramNameIndexed, 0, 0, name), 1);
    EXPECT_STREQ(name, "Empty");
    EXPECT_EQ(call(e, effGetProgramNameIndexed, 1, 0, name), 0);
    EXPECT_EQ(call(e, effGetProgram), 0);
    const std::vector<float> defaults = values(e);

    // the bank: header, name, flag, then the program's state chunk of 148 bytes
    const std::vector<uint8_t> bank = chunk(e, true);
    // 166 bytes: the 8-byte header, four bytes at offset 8 (which the damaged-chunk test
    // overwrites), the 5 bytes of "Empty" at 12, the flag byte at 17, then the 148-byte state from
    // offset 18.
    ASSERT_EQ(bank.size(), 8u + 4 + 5 + 1 + 148);
    EXPECT_TRUE(std::equal(std::begin(kHeader), std::end(kHeader), bank.begin()));
    EXPECT_EQ(std::string(bank.begin() + 12, bank.begin() + 17), "Empty");
    EXPECT_EQ(bank[17], 1);

    // Moving every parameter away from its default gives the bank restore something to undo.
    for (int i = 0; i < e->numParams; ++i) e->setParameter(e, i, 0.77f);
    ASSERT_NE(values(e), defaults);
    // effSetChunk takes a non-const pointer, so a writable copy is passed.
    std::vector<uint8_t> copy = bank;
    EXPECT_EQ(call(e, effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data()), 1);
    EXPECT_EQ(values(e), defaults);
    close(e);
}

TEST_F(Vst2Module, ChunksRoundTripAndProgramChunkIsHeaderAndState) {
    AEffect* e = open();
    e->setParameter(e, 3, 0.6f);
    const std::vector<uint8_t> program = chunk(e, false);
    const std::vector<uint8_t> bank = chunk(e, true);
    // 156 bytes: the 8-byte header and the 148-byte state.
    ASSERT_EQ(program.size(), 8u + 148);
    // the bank's slot holds the same state chunk as the program
    EXPECT_TRUE(std::equal(program.begin() + 8, program.end(), bank.begin() + 18));
    const float order = e->getParameter(e, 3);

    // A fresh instance restored from either layout must read back the very program chunk the
    // source gave.
    for (bool isBank : {false, true}) {
        AEffect* other = open();
        std::vector<uint8_t> bytes = isBank ? bank : program;
        EXPECT_EQ(
            call(other, effSetChunk, isBank ? 0 : 1, static_cast<VstIntPtr>(bytes.size()), bytes.data()), 1);
        EXPECT_EQ(other->getParameter(other, 3), order);
        EXPECT_EQ(chunk(other, false), program);
        close(other);
    }
    close(e);
}

TEST_F(Vst2Module, DamagedChunksAreRefused) {
    AEffect* e = open();
    const std::vector<uint8_t> bank = chunk(e, true);
    // A copy of the bank with one 32-bit value written at the given offset.
    auto withInt = [&](std::size_t at, int32_t v) {
        std::vector<uint8_t> b = bank;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // A negative and a very large value at offset 8, and a changed header at offset 0.
    std::vector<std::vector<uint8_t>> cases = {withInt(8, -5), withInt(8, 1 << 30), withInt(0, 0x12345678)};
    // Truncations of lengths 1, 8, 15 and so on up to 162 of the 166 bytes: 24 prefixes.
    for (std::size_t n = 1; n < bank.size(); n += 7) cases.emplace_back(bank.begin(), bank.begin() + n);
    for (auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        // an exact-size heap copy, so a read past the end shows under AddressSanitizer
        std::vector<uint8_t> exact(bytes);
        EXPECT_EQ(call(e, effSetChunk, 0, static_cast<VstIntPtr>(exact.size()), exact.data()), 0);
    }
    // A zero, negative or huge size with a one-byte buffer, and null data with a positive size.
    uint8_t one = 0;
    EXPECT_EQ(call(e, effSetChunk, 0, 0, &one), 0);
    EXPECT_EQ(call(e, effSetChunk, 0, -1, &one), 0);
    EXPECT_EQ(call(e, effSetChunk, 0, 1LL << 40, &one), 0);
    EXPECT_EQ(call(e, effSetChunk, 0, 10, nullptr), 0);
    close(e);
}

TEST_F(Vst2Module, FailedConstructionReturnsNullAndFreesTheLock) {
    // 0 fails the very first allocation; 200 may exceed what construction needs, so failure is
    // only demanded below 100.
    for (int failAt : {0, 3, 20, 200}) {
        SCOPED_TRACE(failAt);
        allocationsBeforeFailure = failAt;
        AEffect* e = pluginMain(callbackA);
        // exchange returns what is left and resets to -1. A negative value means the failing
        // allocation was reached, since only that call moves the counter from 0 to -1.
        const bool failed = allocationsBeforeFailure.exchange(-1) < 0;
        if (failAt < 100) {
            EXPECT_TRUE(failed);
        }
        if (failed) {
            EXPECT_EQ(e, nullptr);
        }
        if (e) close(e);
        // A later construction must succeed, so a failed one leaves nothing held that blocks the
        // next.
        AEffect* later = pluginMain(callbackA);
        ASSERT_NE(later, nullptr);
        close(later);
    }
}

// Every opcode with bad indices, null pointers and zero sizes: no crash, and 0 for opcodes the effect
// does not know.
TEST_F(Vst2Module, BadInputToEveryOpcode) {
    AEffect* e = open();
    // Opcodes the module answers; only the others must return 0.
    const int known[] = {effOpen,
                         effSetProgram,
                         effGetProgram,
                         effSetProgramName,
                         effGetProgramName,
                         effGetParamLabel,
                         effGetParamDisplay,
                         effGetParamName,
                         effSetSampleRate,
                         effSetBlockSize,
                         effMainsChanged,
                         effGetChunk,
                         effSetChunk,
                         effProcessEvents,
                         effCanBeAutomated,
                         effString2Parameter,
                         effGetProgramNameIndexed,
                         effGetPlugCategory,
                         effSetSpeakerArrangement,
                         effGetEffectName,
                         effGetVendorString,
                         effGetProductString,
                         effGetVendorVersion,
                         effCanDo,
                         kEffGetTailSize,
                         effGetVstVersion,
                         kEffBeginSetProgram,
                         kEffEndSetProgram,
                         effGetSpeakerArrangement,
                         effSetProcessPrecision};
    // effClose is skipped because it would end the instance the rest of the test uses.
    for (int opcode = 0; opcode < 128; ++opcode) {
        if (opcode == effClose) continue;
        // 15 is one past the last of the 15 parameters; -1, 1000 and the int extremes probe the
        // other range checks.
        for (int index : {-1, 15, 1000, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(std::to_string(opcode) + " at " + std::to_string(index));
            // the speaker opcodes take a pointer in value: only null there
            const bool valueIsPointer =
                opcode == effSetSpeakerArrangement || opcode == effGetSpeakerArrangement;
            // Each opcode gets value 0 and -1, except the speaker opcodes, which get 0 twice.
            for (VstIntPtr value : {VstIntPtr{0}, valueIsPointer ? VstIntPtr{0} : VstIntPtr{-1}}) {
                const VstIntPtr r = call(e, opcode, index, value, nullptr, 0.0f);
                if (std::find(std::begin(known), std::end(known), opcode) == std::end(known)) {
                    EXPECT_EQ(r, 0);
                }
            }
        }
    }
    // A pointer to a null arrangement pointer must be refused without dereferencing it.
    VstSpeakerArrangement* arrangement = nullptr;
    EXPECT_EQ(call(e, effGetSpeakerArrangement, 0, 0, &arrangement), 0);
    EXPECT_EQ(call(e, effSetSpeakerArrangement, 0, 0, &arrangement), 0);
    // the instance still works
    process(e);
    EXPECT_EQ(call(e, effGetVstVersion), 2400);
    // -1, 15 and 99 are out of range; the read of 99 must give 0.
    e->setParameter(e, -1, 0.5f);
    e->setParameter(e, 15, 0.5f);
    EXPECT_EQ(e->getParameter(e, 99), 0.0f);
    // Null buffer arrays, null channel pointers and a zero frame count.
    e->processReplacing(e, nullptr, nullptr, 64);
    float* none[2] = {nullptr, nullptr};
    e->processReplacing(e, none, none, 64);
    e->processReplacing(e, none, none, 0);
    close(e);
}

// Strings stay within the buffers hosts pass, terminated, cut whole characters: parameter texts get
// the 64 bytes of Ardour and Qtractor, so names show whole; an index out of range gets an empty text.
TEST_F(Vst2Module, StringsFitTheirBuffers) {
    AEffect* e = open();
    struct Case {
        int opcode;
        int index;
        int size;
    };
    constexpr int kParamText = 64;
    std::vector<Case> cases = {{effGetProgramName, 0, 24},
                               {effGetProgramNameIndexed, 0, 24},
                               {effGetEffectName, 0, 32},
                               {effGetVendorString, 0, 64},
                               {effGetProductString, 0, 64}};
    // p runs from -1 to numParams inclusive, so both out-of-range ends are tried.
    for (int p = -1; p <= e->numParams; ++p)
        for (int opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            cases.push_back({opcode, p, kParamText});
    // a long program name is cut to fit
    char longName[] = "a program name much longer than twenty-four";
    call(e, effSetProgramName, 0, 0, longName);
    std::vector<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.opcode) + " " + std::to_string(c.index));
        char buf[256];
        // The fill shows any byte written at or past the buffer size. The text length must stay
        // below the size, leaving room for the terminator.
        std::memset(buf, 0x5A, sizeof buf);
        call(e, c.opcode, c.index, 0, buf);
        const std::size_t len = strnlen(buf, sizeof buf);
        EXPECT_LT(len, static_cast<std::size_t>(c.size));
        for (int k = c.size; k < 256; ++k) {
            ASSERT_EQ(buf[k], 0x5A) << "byte " << k << " written";
        }
        const bool outOfRange = c.index < 0 || c.index >= e->numParams;
        if (c.opcode == effGetParamName && !outOfRange) names.emplace_back(buf);
        if (c.opcode != effGetProgramName && c.opcode != effGetProgramNameIndexed && outOfRange) {
            EXPECT_EQ(len, 0u);
        }
    }
    // 23 characters plus the terminator fill the 24-byte buffer.
    char name[24];
    call(e, effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "a program name much lon");
    const std::vector<std::string> expected = {"compression amnt", "comp stages",  "softness", "order",
                                               "mix mode",         "mix",          "dry",      "wet",
                                               "wet polarity",     "debrick",      "flt hz",   "flt res",
                                               "flt pass type",    "flt position", "flt mix"};
    EXPECT_EQ(names, expected);
    // the display of every option reads back, whole or cut to the 8 bytes hosts once passed
    // ("post comp" then showed as "post co")
    char display[kParamText];
    // Parameter 13 steps by 0.25, so these five values are its five options.
    for (float option : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        e->setParameter(e, 13, option);
        call(e, effGetParamDisplay, 13, 0, display);
        std::string shortText(display);
        while (shortText.size() > 7) shortText.pop_back();
        if (option == 0.0f) {
            EXPECT_STREQ(display, "post \xCE\x94");
        }
        for (std::string text : {std::string(display), shortText}) {
            // Moving to another option first means a parse that changed nothing fails the check.
            e->setParameter(e, 13, option == 0.0f ? 1.0f : 0.0f);
            EXPECT_EQ(call(e, effString2Parameter, 13, 0, text.data()), 1) << text;
            EXPECT_EQ(e->getParameter(e, 13), option) << text;
        }
    }
    close(e);
}

// The layout hosts read for effGetParameterProperties (56): float steps, a label of 64 bytes, flags.
struct ParameterProperties {
    float stepFloat, smallStepFloat, largeStepFloat;
    char label[64];
    int32_t flags, minInteger, maxInteger, stepInteger, largeStepInteger;
    char shortLabel[8];
    int16_t displayIndex, category, numParametersInCategory, reserved;
    char categoryLabel[24];
    char future[16];
};
constexpr int kEffGetParameterProperties = 56;
// Bit 0 marks a switch and bit 2 says the float steps are set.
constexpr int32_t kIsSwitch = 1 << 0, kUsesFloatStep = 1 << 2;

// Option parameters of two values are switches, those of more step by one option (the values lie
// evenly on 0..1); the other parameters leave the host its own steps.
TEST_F(Vst2Module, OptionParametersAnswerSwitchesAndSteps) {
    AEffect* e = open();
    const struct {
        int index;
        VstIntPtr answer;
        int32_t flags;
        float step;
    } cases[] = {{1, 1, kIsSwitch, 0.0f},
                 {4, 1, kIsSwitch, 0.0f},
                 {8, 1, kUsesFloatStep, 0.5f},
                 {12, 1, kUsesFloatStep, 0.5f},
                 {13, 1, kUsesFloatStep, 0.25f},
                 {0, 0, 0, 0.0f},
                 {3, 0, 0, 0.0f},
                 {10, 0, 0, 0.0f},
                 {-1, 0, 0, 0.0f},
                 {15, 0, 0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ParameterProperties props{};
        // Option parameters answer 1; continuous ones and the out-of-range -1 and 15 answer 0.
        EXPECT_EQ(call(e, kEffGetParameterProperties, c.index, 0, &props), c.answer);
        if (c.answer == 0) continue;
        EXPECT_EQ(props.flags, c.flags);
        EXPECT_EQ(props.stepFloat, c.step);
        EXPECT_EQ(props.smallStepFloat, c.step);
        EXPECT_EQ(props.largeStepFloat, c.step);
        char name[64];
        call(e, effGetParamName, c.index, 0, name);
        EXPECT_STREQ(props.label, name);
        // each step lands on the next option
        if (c.flags & kUsesFloatStep) {
            std::vector<std::string> shown;
            // With a step of 0.25 the values 0, 0.25, 0.5, 0.75 and 1.0 are exact floats, giving
            // five displays. All distinct means no step stays on or skips an option.
            for (float v = 0.0f; v <= 1.0f; v += c.step) {
                e->setParameter(e, c.index, v);
                char text[64];
                call(e, effGetParamDisplay, c.index, 0, text);
                shown.emplace_back(text);
            }
            EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size());
        }
    }
    // A null properties pointer is refused.
    EXPECT_EQ(call(e, kEffGetParameterProperties, 1, 0, nullptr), 0);
    close(e);
}

// Any announced block size runs with buffers of at most 65536 frames; a refused rate or size leaves
// the instance as it was: it goes on exactly as a twin that never got the call.
TEST_F(Vst2Module, BlockSizesAreCappedAndRefusedSettingsTouchNothing) {
    for (VstIntPtr size :
         {VstIntPtr{1} << 24, VstIntPtr{50'000'000}, VstIntPtr{INT_MAX}, VstIntPtr{1} << 40}) {
        SCOPED_TRACE(size);
        AEffect* e = open();
        largestAllocation = 0;
        // A 64 MiB ceiling makes an allocation sized to the announced block fail instead of
        // exhausting memory.
        allocationCeiling = 64u << 20;
        call(e, effSetBlockSize, 0, size);
        allocationCeiling = SIZE_MAX;
        // At eight bytes a frame, 65536 frames take 512 KiB per buffer, well under this bound.
        EXPECT_LE(largestAllocation.load(), 8u << 20); // 2^24 frames would take 128 MiB per buffer
        call(e, effMainsChanged, 0, 1);
        // 70000 frames is more than the 65536 cap; the output only has to stay finite.
        std::vector<float> l(70000, 0.25f), r = l;
        float* io[2] = {l.data(), r.data()};
        e->processReplacing(e, io, io, 70000);
        for (float v : l) ASSERT_TRUE(std::isfinite(v));
        close(e);
    }

    // Two instances set up identically must give identical output before and after the refused
    // settings.
    AEffect* refused = open();
    AEffect* twin = open();
    const auto run = [](AEffect* e, int from) {
        std::vector<float> out;
        for (int b = from; b < from + 8; ++b) {
            std::vector<float> l(256), r(256);
            // The sine follows the overall sample index b*256+i, so the run from block 8 continues
            // the waveform of the first run.
            for (int i = 0; i < 256; ++i) l[i] = r[i] = static_cast<float>(std::sin(0.01 * (b * 256 + i)));
            float* io[2] = {l.data(), r.data()};
            e->processReplacing(e, io, io, 256);
            out.insert(out.end(), l.begin(), l.end());
        }
        return out;
    };
    for (AEffect* e : {refused, twin}) {
        call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        call(e, effSetBlockSize, 0, 256);
        e->setParameter(e, 3, 0.6f);
        call(e, effMainsChanged, 0, 1);
    }
    EXPECT_EQ(run(refused, 0), run(twin, 0));
    // A zero, negative, NaN or infinite rate and a zero or negative block size must each be
    // refused without changing state.
    for (float rate : {0.0f, -44100.0f, NAN, INFINITY}) call(refused, effSetSampleRate, 0, 0, nullptr, rate);
    for (VstIntPtr size : {VstIntPtr{0}, VstIntPtr{-256}}) call(refused, effSetBlockSize, 0, size);
    EXPECT_EQ(run(refused, 8), run(twin, 8));
    close(refused);
    close(twin);
}

// The scanner's way: open, switch off without switching on, close.
TEST_F(Vst2Module, SwitchingOffWithoutSwitchingOnIsHarmless) {
    AEffect* e = open();
    // Switching off twice before ever switching on, then on and processing, must work.
    call(e, effMainsChanged, 0, 0);
    call(e, effMainsChanged, 0, 0);
    call(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    call(e, effMainsChanged, 0, 1);
    process(e);
    call(e, effMainsChanged, 0, 0);
    close(e);
}
