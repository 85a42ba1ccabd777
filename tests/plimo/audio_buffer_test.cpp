/*
 * Exercises plimo::AudioBuffer, which keeps all channels of an owning buffer in one contiguous
 * block and clamps the channel count to 16. Wrappers and views point at samples held elsewhere,
 * refuse shape changes and do not allocate. Arithmetic, copies and views act on the shape that
 * both sides share and log a warning for each count that differs. The fixture sends plog instance
 * 0 into a collecting sink. records() drains that sink, so each test checks exactly which warnings
 * and errors the calls before it produced. Allocation helpers check that growth within capacity
 * and all wrapper operations leave the heap alone.
 */
#include "plimo/AudioBuffer.h"

#include "plog/Log.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <vector>

namespace {

using plimo::AudioBuffer;

// Formats each record as the severity name, a space and the message, which is the form of the
// expected strings such as "WARN AudioBuffer::...".
struct CollectingSink : plog::IAppender {
    std::vector<std::string> lines;
    void write(const plog::Record& r) override {
        lines.push_back(std::string(plog::severityToString(r.getSeverity())) + " " + r.getMessage());
    }
};

class AudioBufferTest : public ::testing::Test {
protected:
    void SetUp() override { plog::init<0>(plog::debug, &sink); }
    void TearDown() override {
        // The sink is a member of the fixture and dies with it, so it is taken out of the
        // process-wide logger to leave no appender pointing at a destroyed object.
        plog::get<0>()->editAppenders(
            [&](std::vector<plog::IAppender*>& sinks) { std::erase(sinks, &sink); });
    }
    // The records written since the last call.
    std::vector<std::string> records() {
        std::vector<std::string> r;
        // Swapping empties the sink, so the next call returns only the records written after this
        // one.
        r.swap(sink.lines);
        return r;
    }

    CollectingSink sink;
};

using Records = std::vector<std::string>;

// Fills every channel with c * 1000 + frame.
void fillPattern(AudioBuffer& b) {
    // Every sample gets a distinct value, for example channel 1 frame 5 holds 1005, so a sample
    // that has moved shows up in the checks.
    for (std::uint64_t c = 0; c < b.getNumChans(); ++c) {
        for (std::uint64_t i = 0; i < b.getNumFrames(); ++i) {
            b.getChanPtr(c)[i] = static_cast<double>(c * 1000 + i);
        }
    }
}

AudioBuffer owning(std::uint64_t chans, std::uint64_t frames) {
    AudioBuffer b;
    b.setNumChannels(chans);
    b.setNumFrames(frames);
    return b;
}

} // namespace

TEST_F(AudioBufferTest, DefaultIsTwoChannelsOf512Zeros) {
    AudioBuffer b;
    EXPECT_FALSE(b.isWrapping());
    EXPECT_EQ(b.getNumChans(), 2u);
    EXPECT_EQ(b.getNumFrames(), 512u);
    // The channels lie back to back: channel 1 starts 512 samples after channel 0.
    EXPECT_EQ(b.getChanPtr(1), b.getChanPtr(0) + 512);
    for (std::uint64_t c = 0; c < 2; ++c) {
        for (std::uint64_t i = 0; i < 512; ++i) ASSERT_EQ(b.getChanPtr(c)[i], 0.0);
    }
    // The pointer table has 16 slots, and slots for channels that do not exist are null.
    // getChanPtr past the table also gives null.
    for (std::uint64_t c = 2; c < 16; ++c) EXPECT_EQ(b.getChanPtrs()[c], nullptr) << c;
    EXPECT_EQ(b.getChanPtr(99), nullptr);
    EXPECT_EQ(records(), Records{});
}

TEST_F(AudioBufferTest, ShapeChangesKeepElementsInPlace) {
    AudioBuffer b;
    fillPattern(b);
    b.setNumChannels(1);
    b.setNumFrames(1024);
    ASSERT_EQ(b.getNumChans(), 1u);
    ASSERT_EQ(b.getNumFrames(), 1024u);
    EXPECT_EQ(b.getChanPtr(1), nullptr);
    // Shrinking to one channel and growing to 1024 frames keeps channel 0's first 512 samples in
    // place and zero-fills the new frames.
    for (std::uint64_t i = 0; i < 512; ++i) ASSERT_EQ(b.getChanPtr(0)[i], static_cast<double>(i));
    for (std::uint64_t i = 512; i < 1024; ++i) ASSERT_EQ(b.getChanPtr(0)[i], 0.0);

    // With two channels a new frame count moves channel 1's samples: the block is reinterpreted.
    AudioBuffer two;
    fillPattern(two);
    two.setNumFrames(256);
    // With 256 frames, channel 1 begins at element 256 of the block, which held channel 0's frame
    // 256 and so the value 256.
    EXPECT_EQ(two.getChanPtr(1)[0], 256.0);
    EXPECT_EQ(records(), Records{});
}

TEST_F(AudioBufferTest, GrowingWithinCapacityDoesNotAllocate) {
    AudioBuffer b = owning(1, 1024);
    double* const first = b.getChanPtr(0);
    // Every resize here stays within the 1 by 1024 the buffer already holds, so none of them may
    // allocate, and the first channel pointer stays where it was.
    EXPECT_EQ(test_support::allocationsIn([&] {
                  b.setNumFrames(1024);
                  b.setNumFrames(64);
                  b.setNumFrames(1024);
                  b.setNumChannels(0);
                  b.setNumChannels(1);
              }),
              0);
    EXPECT_EQ(b.getChanPtr(0), first);

    // Reserved off-line, a later grow on the audio thread finds the room.
    b.reserve(2, 4096);
    EXPECT_EQ(test_support::allocationsIn([&] {
                  b.setNumFrames(4096);
                  b.setNumChannels(2);
              }),
              0);
    EXPECT_EQ(b.getChanPtr(1), b.getChanPtr(0) + 4096);
}

TEST_F(AudioBufferTest, WrappersDoNotAllocate) {
    AudioBuffer b = owning(2, 256);
    double* ptrs[2] = {b.getChanPtr(0), b.getChanPtr(1)};
    // The counter covers the whole block below, including the destruction of the wrappers at its
    // closing brace.
    test_support::AllocationCounter counter;
    {
        // w wraps b's own channels, so the arithmetic below works b's first 100 frames against
        // themselves. Allocation is counted; the values are not.
        AudioBuffer w = AudioBuffer::wrap(ptrs, 2, 100);
        AudioBuffer v = b.view(100);
        AudioBuffer c = v.getChan(1);
        c *= 2.0;
        v += w;
        v *= w;
        v.copyContentFrom(w);
        w.copyTo(ptrs, 2, 100);
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(records(), Records{});
}

TEST_F(AudioBufferTest, TooManyChannelsAreClampedTo16) {
    AudioBuffer b;
    b.setNumChannels(20);
    EXPECT_EQ(b.getNumChans(), 16u);
    EXPECT_EQ(b.getChanPtr(15), b.getChanPtr(0) + 15 * 512);
    // The expected text must match exactly, including the two spaces after "chans:".
    EXPECT_EQ(records(), Records{"WARN AudioBuffer::setNumChannels: too many chans:  20, using 16"});

    // Exactly 17 pointers: the 17th is never read.
    std::vector<double> samples(17 * 8, 1.0);
    std::vector<double*> ptrs(17);
    for (std::size_t c = 0; c < 17; ++c) ptrs[c] = samples.data() + c * 8;
    AudioBuffer w = AudioBuffer::wrap(ptrs.data(), 17, 8);
    EXPECT_TRUE(w.isWrapping());
    EXPECT_EQ(w.getNumChans(), 16u);
    EXPECT_EQ(w.getChanPtr(15), ptrs[15]);
    EXPECT_EQ(records(), Records{"WARN AudioBuffer::wrap: too many chans:  17, using 16"});
    w *= 3.0;
    EXPECT_EQ(samples[15 * 8 + 7], 3.0);
    EXPECT_EQ(samples[16 * 8], 1.0);
}

TEST_F(AudioBufferTest, NonExistentChannelGivesChannelZero) {
    AudioBuffer b;
    // Asking a two-channel buffer for channel 2 logs an ERROR and returns a one-channel wrapper
    // over channel 0.
    AudioBuffer c = b.getChan(2);
    EXPECT_EQ(records(),
              Records{"ERROR AudioBuffer::getChan: requested non-existent chan:  2, returning chan 0"});
    EXPECT_TRUE(c.isWrapping());
    EXPECT_EQ(c.getNumChans(), 1u);
    EXPECT_EQ(c.getNumFrames(), 512u);
    EXPECT_EQ(c.getChanPtr(0), b.getChanPtr(0));
    EXPECT_EQ(b.getChan(1).getChanPtr(0), b.getChanPtr(1));
    EXPECT_EQ(records(), Records{});
}

TEST_F(AudioBufferTest, ChannelOfAnEmptyBufferHasNothingToTouch) {
    AudioBuffer b;
    b.setNumChannels(0);
    // With no channels, even channel 0 is missing. The returned wrapper has no channels and a null
    // pointer, and the operations after it must act on nothing.
    AudioBuffer c = b.getChan(0);
    EXPECT_EQ(records(),
              Records{"ERROR AudioBuffer::getChan: requested non-existent chan:  0, returning chan 0"});
    EXPECT_EQ(c.getNumChans(), 0u);
    EXPECT_EQ(c.getChanPtr(0), nullptr);
    c *= 2.0;
    AudioBuffer full;
    full += c;
    c.copyContentFrom(full);
    // Adding to and copying from a buffer of a different shape logged count warnings, which are
    // dropped here so that only copyTo's output is checked.
    records();
    c.copyTo(nullptr, 0, 0);
    EXPECT_EQ(records(), Records{});
}

TEST_F(AudioBufferTest, WrappersRefuseShapeChanges) {
    struct Case {
        void (*change)(AudioBuffer&);
        const char* record;
    };
    // Each change is tried on a fresh view of b. It must log exactly its one ERROR and leave the
    // view's shape and its pointer into b unchanged.
    const Case cases[] = {
        {[](AudioBuffer& v) { v.setNumFrames(10); }, "ERROR AudioBuffer::setNumFrames: wrapper! ignoring"},
        {[](AudioBuffer& v) { v.setNumChannels(1); }, "ERROR AudioBuffer::setNumChannels: wrapper! ignoring"},
        {[](AudioBuffer& v) { v.resize(); }, "ERROR AudioBuffer::resize: wrapper!"},
        {[](AudioBuffer& v) { v.reserve(2, 4096); }, "ERROR AudioBuffer::reserve: wrapper! ignoring"},
    };
    AudioBuffer b = owning(2, 1024);
    for (const Case& c : cases) {
        AudioBuffer v = b.view(100);
        c.change(v);
        EXPECT_EQ(records(), Records{c.record});
        EXPECT_EQ(v.getNumChans(), 2u);
        EXPECT_EQ(v.getNumFrames(), 100u);
        EXPECT_EQ(v.getChanPtr(1), b.getChanPtr(1));
    }
}

TEST_F(AudioBufferTest, ViewsShareTheSamples) {
    AudioBuffer b = owning(2, 1024);
    // A frame count of 0 gives a view of the full length.
    EXPECT_EQ(b.view(0).getNumFrames(), 1024u);
    AudioBuffer v = b.view(100);
    EXPECT_EQ(v.getNumFrames(), 100u);
    EXPECT_EQ(v.getChanPtr(1), b.getChanPtr(1));
    v *= 0.0;
    v.getChanPtr(1)[99] = 5.0;
    EXPECT_EQ(b.getChanPtr(1)[99], 5.0);
    EXPECT_EQ(records(), Records{});

    // Longer than the buffer: every frame of the view exists.
    AudioBuffer tooLong = b.view(5000);
    // A view longer than the buffer is cut to the buffer's 1024 frames with a WARN.
    EXPECT_EQ(records(), Records{"WARN AudioBuffer::view: requested frames 5000, using 1024"});
    ASSERT_EQ(tooLong.getNumFrames(), 1024u);
    tooLong *= 2.0;
    AudioBuffer copy(tooLong);
    // Frame 99 of channel 1 was set to 5.0 through v, doubled through tooLong, and carried into
    // the owning copy: 10.0.
    EXPECT_EQ(copy.getChanPtr(1)[99], 10.0);
}

TEST_F(AudioBufferTest, CopyToWritesTheCommonShapeOnly) {
    AudioBuffer b = owning(2, 4);
    fillPattern(b);
    std::vector<double> dest(4, -1.0);
    double* destPtrs[1] = {dest.data()};
    // The destination has one channel, so only channel 0's values 0 to 3 are written, with one
    // warning for the channel count.
    b.copyTo(destPtrs, 1, 4);
    EXPECT_EQ(records(), Records{"WARN AudioBuffer::copyTo: own chans 2, other chans 1, using min"});
    EXPECT_EQ(dest, (std::vector<double>{0, 1, 2, 3}));

    std::vector<double> longer(6, -1.0);
    destPtrs[0] = longer.data();
    // With 6 destination frames, only 4 are written and frames 4 and 5 keep -1. The warnings come
    // in order, channels first and then frames.
    b.copyTo(destPtrs, 1, 6);
    EXPECT_EQ(records(), (Records{"WARN AudioBuffer::copyTo: own chans 2, other chans 1, using min",
                                  "WARN AudioBuffer::copyTo: own frames 4, other frames 6, using min"}));
    EXPECT_EQ(longer, (std::vector<double>{0, 1, 2, 3, -1, -1}));
}

TEST_F(AudioBufferTest, ArithmeticUsesTheCommonShape) {
    struct Case {
        const char* name;
        void (*apply)(AudioBuffer&, const AudioBuffer&);
        double (*expected)(double own, double other);
    };
    // Each name is also used to build the expected log text, so it has to match the method name
    // exactly.
    const Case cases[] = {
        {"operator+=", [](AudioBuffer& a, const AudioBuffer& b) { a += b; },
         [](double x, double y) { return x + y; }},
        {"operator*=", [](AudioBuffer& a, const AudioBuffer& b) { a *= b; },
         [](double x, double y) { return x * y; }},
        {"copyContentFrom", [](AudioBuffer& a, const AudioBuffer& b) { a.copyContentFrom(b); },
         [](double, double y) { return y; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioBuffer own = owning(2, 1024);
        fillPattern(own);
        AudioBuffer other = owning(2, 512);
        other *= 0.0;
        for (std::uint64_t ch = 0; ch < 2; ++ch) {
            // Channel 0 of other holds 0.5 and channel 1 holds 1.5 in all 512 frames.
            for (std::uint64_t i = 0; i < 512; ++i) other.getChanPtr(ch)[i] = 0.5 + static_cast<double>(ch);
        }
        records();
        c.apply(own, other);
        EXPECT_EQ(records(), Records{std::string("WARN AudioBuffer::") + c.name +
                                     ": own frames 1024, other frames 512, using min"});
        for (std::uint64_t ch = 0; ch < 2; ++ch) {
            for (std::uint64_t i = 0; i < 1024; ++i) {
                const double before = static_cast<double>(ch * 1000 + i);
                // For += on channel 1 frame 3 the result is 1003 + 1.5 = 1004.5. Frames from 512
                // up are outside the common shape and stay as filled.
                const double want = i < 512 ? c.expected(before, 0.5 + static_cast<double>(ch)) : before;
                ASSERT_EQ(own.getChanPtr(ch)[i], want) << ch << " " << i;
            }
        }

        // Both counts differ: channels first, then frames; the missing channel is not touched.
        AudioBuffer mono = owning(1, 8);
        records();
        // One channel and 8 frames against two channels and 512 frames: only channel 0's first 8
        // frames are worked on, and two warnings are logged.
        c.apply(mono, other);
        EXPECT_EQ(records(), (Records{std::string("WARN AudioBuffer::") + c.name +
                                          ": own chans 1, other chans 2, using min",
                                      std::string("WARN AudioBuffer::") + c.name +
                                          ": own frames 8, other frames 512, using min"}));
    }
}

TEST_F(AudioBufferTest, ScalingAnEmptyShapeDoesNothing) {
    AudioBuffer noChans;
    noChans.setNumChannels(0);
    AudioBuffer noFrames;
    noFrames.setNumFrames(0);
    noChans *= 2.0;
    noFrames *= 2.0;
    // A buffer with no frames keeps its two channels.
    EXPECT_EQ(noFrames.getNumChans(), 2u);
    EXPECT_EQ(records(), Records{});

    // Zero frame counts anywhere stay inside memory.
    AudioBuffer full;
    full += noFrames;
    noFrames.copyContentFrom(full);
    double* ptrs[2] = {full.getChanPtr(0), full.getChanPtr(1)};
    AudioBuffer zeroWrap = AudioBuffer::wrap(ptrs, 2, 0);
    zeroWrap *= 3.0;
    noFrames.copyTo(ptrs, 2, 0);
    // Copying a buffer with no frames gives an owning buffer that can still grow. The 16 new
    // frames are zero-filled.
    AudioBuffer copy(noFrames);
    EXPECT_EQ(copy.getNumFrames(), 0u);
    copy.setNumFrames(16);
    EXPECT_EQ(copy.getChanPtr(1)[15], 0.0);
}

TEST_F(AudioBufferTest, CopyOfAWrapperOwnsItsSamples) {
    std::vector<double> samples(8, 1.0);
    double* ptrs[1] = {samples.data()};
    AudioBuffer w = AudioBuffer::wrap(ptrs, 1, 8);
    // Copying a wrapper allocates new storage. Scaling the copy leaves the wrapped samples at 1.0,
    // and unlike the wrapper the copy accepts a new frame count.
    AudioBuffer copy(w);
    EXPECT_FALSE(copy.isWrapping());
    EXPECT_NE(copy.getChanPtr(0), samples.data());
    copy *= 4.0;
    EXPECT_EQ(copy.getChanPtr(0)[7], 4.0);
    EXPECT_EQ(samples, std::vector<double>(8, 1.0));
    copy.setNumFrames(16);
    EXPECT_EQ(copy.getNumFrames(), 16u);
    EXPECT_EQ(records(), Records{});
}

TEST_F(AudioBufferTest, MovesKeepWhatTheBufferIs) {
    AudioBuffer b = owning(2, 64);
    double* const samples = b.getChanPtr(0);
    // The move takes over the sample storage itself, so the pointer does not change.
    AudioBuffer moved(std::move(b));
    EXPECT_FALSE(moved.isWrapping());
    EXPECT_EQ(moved.getChanPtr(0), samples);
    EXPECT_EQ(b.getNumChans(), 0u); // NOLINT(bugprone-use-after-move): a moved-from buffer is empty

    AudioBuffer target;
    // Assigning a view makes target a wrapper into moved's storage, with channel 1 at samples +
    // 64.
    target = moved.view(32);
    EXPECT_TRUE(target.isWrapping());
    EXPECT_EQ(target.getNumFrames(), 32u);
    EXPECT_EQ(target.getChanPtr(1), samples + 64);
}

// A shape that cannot be allocated throws, and the buffer keeps its shape and samples.
TEST_F(AudioBufferTest, ShapeThatCannotBeHeldThrowsAndKeepsTheBuffer) {
    AudioBuffer b;
    b.getChanPtr(1)[511] = 0.5;
    // Shapes too large to allocate throw bad_alloc, both when resizing and when reserving.
    EXPECT_THROW(b.setNumFrames(std::numeric_limits<std::uint64_t>::max()), std::bad_alloc);
    EXPECT_THROW(b.reserve(16, std::numeric_limits<std::uint64_t>::max() / 8), std::bad_alloc);
    {
        // Inside this scope both grows, each past the buffer's capacity, throw, and the helper
        // reports the two failed allocations.
        test_support::FailingAllocations noMemory(0);
        EXPECT_THROW(b.setNumFrames(4096), std::bad_alloc);
        EXPECT_THROW(b.setNumChannels(16), std::bad_alloc);
        EXPECT_EQ(noMemory.failed(), 2);
    }
    // After all four throws the buffer keeps its shape, its contiguous layout, the sample written
    // earlier and its null unused slot.
    EXPECT_EQ(b.getNumFrames(), 512u);
    EXPECT_EQ(b.getNumChans(), 2u);
    EXPECT_EQ(b.getChanPtr(1), b.getChanPtr(0) + 512);
    EXPECT_EQ(b.getChanPtr(1)[511], 0.5);
    EXPECT_EQ(b.getChanPtr(2), nullptr);
    EXPECT_EQ(records(), Records{});
}

TEST_F(AudioBufferTest, RecordsFollowTheLoggerSeverity) {
    // At error severity the clamp's WARN is dropped, but the channel count is still clamped to 16.
    // Debug severity is restored before the checks.
    plog::get<0>()->setMaxSeverity(plog::error);
    AudioBuffer b;
    b.setNumChannels(20);
    plog::get<0>()->setMaxSeverity(plog::debug);
    EXPECT_EQ(b.getNumChans(), 16u);
    EXPECT_EQ(records(), Records{});
}
