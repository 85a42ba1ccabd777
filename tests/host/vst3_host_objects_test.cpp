// The objects the host hands to a VST3 plug-in, driven through their interfaces only.
#include "host/vst3/MemoryStream.h"
#include "host/vst3/ParameterChanges.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using veskhost::vst3::MemoryStream;
using veskhost::vst3::ParameterChanges;

// The stream is driven only through IBStream. It writes five bytes, steps back two and overwrites
// the fourth, then seeks to 7, past the end of the five bytes. Writing there leaves bytes 5 and 6
// as zero, for eight bytes in all.
TEST(MemoryStream, WritesReadsSeeksAndTells) {
    MemoryStream s;
    IBStream* io = &s;
    uint8_t bytes[] = {1, 2, 3, 4, 5};
    int32 n = -1;
    ASSERT_EQ(io->write(bytes, 5, &n), kResultOk);
    EXPECT_EQ(n, 5);
    int64 pos = -1;
    ASSERT_EQ(io->tell(&pos), kResultOk);
    EXPECT_EQ(pos, 5);
    ASSERT_EQ(io->seek(-2, IBStream::kIBSeekCur, &pos), kResultOk);
    EXPECT_EQ(pos, 3);
    uint8_t nine = 9;
    io->write(&nine, 1, nullptr); // overwrite inside
    ASSERT_EQ(io->seek(7, IBStream::kIBSeekSet, &pos), kResultOk);
    io->write(&nine, 1, nullptr); // past the end: the gap is zero-filled
    EXPECT_EQ(s.bytes(), (std::vector<uint8_t>{1, 2, 3, 9, 5, 0, 0, 9}));

    // Seeking -3 from the end of eight bytes lands at 5. A read asking for 8 then gets only the 3
    // bytes left, and the next read gets 0 while still returning kResultOk.
    ASSERT_EQ(io->seek(-3, IBStream::kIBSeekEnd, &pos), kResultOk);
    EXPECT_EQ(pos, 5);
    uint8_t got[8] = {};
    ASSERT_EQ(io->read(got, 8, &n), kResultOk);
    EXPECT_EQ(n, 3); // short read at the end
    ASSERT_EQ(io->read(got, 8, &n), kResultOk);
    EXPECT_EQ(n, 0);

    // A negative absolute position, a seek mode outside the defined ones (7), and negative byte
    // counts each fail.
    EXPECT_NE(io->seek(-1, IBStream::kIBSeekSet, &pos), kResultOk);
    EXPECT_NE(io->seek(0, 7, &pos), kResultOk);
    EXPECT_NE(io->read(got, -1, &n), kResultOk);
    EXPECT_NE(io->write(got, -1, &n), kResultOk);
    // For IBStream, queryInterface hands back the object itself; for an interface it does not
    // offer, it sets the out pointer to null.
    void* obj = nullptr;
    EXPECT_EQ(io->queryInterface(INLINE_UID_OF(IBStream), &obj), kResultOk);
    EXPECT_EQ(obj, io);
    EXPECT_EQ(io->queryInterface(INLINE_UID_OF(IParameterChanges), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

// setReadChunk caps each read whatever is asked. With 17, a 64-byte request over 40 bytes yields
// 17, 17, 6 and then 0, which ends the loop; the pieces joined must equal the data.
TEST(MemoryStream, HandsOutReadsInChunks) {
    std::vector<uint8_t> data(40);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    for (int32 chunk : {1, 17}) {
        MemoryStream s(data);
        s.setReadChunk(chunk);
        std::vector<uint8_t> got;
        uint8_t buffer[64];
        int32 n = 0;
        do {
            ASSERT_EQ(s.read(buffer, 64, &n), kResultOk);
            ASSERT_LE(n, chunk);
            got.insert(got.end(), buffer, buffer + n);
        } while (n > 0);
        EXPECT_EQ(got, data);
    }
}

// Points for one id share a queue, and queues keep the order of first appearance (7, then 3). A
// second add at offset 10 replaces the value, so queue 0 holds offsets 0 and 10, with 0.25 at 10.
TEST(ParameterChanges, OneQueuePerParameterWithOrderedPoints) {
    ParameterChanges changes;
    IParameterChanges* pc = &changes;
    changes.add(7, 0, 0.1);
    changes.add(3, 5, 0.3);
    changes.add(7, 10, 0.2);
    changes.add(7, 10, 0.25); // same offset: replaces
    ASSERT_EQ(pc->getParameterCount(), 2);
    IParamValueQueue* q = pc->getParameterData(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getParameterId(), 7u);
    ASSERT_EQ(q->getPointCount(), 2);
    int32 offset = -1;
    ParamValue value = -1;
    ASSERT_EQ(q->getPoint(1, offset, value), kResultOk);
    EXPECT_EQ(offset, 10);
    EXPECT_EQ(value, 0.25);
    EXPECT_NE(q->getPoint(2, offset, value), kResultOk);
    int32 index = -1;
    // addPoint keeps points sorted by offset, so offset 4 goes between 0 and 10 and is reported at
    // index 1.
    q->addPoint(4, 0.5, index); // an earlier point is placed before later ones
    EXPECT_EQ(index, 1);
    q->getPoint(1, offset, value);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(pc->getParameterData(2), nullptr);

    // Asking for id 3, which already has a queue, returns that queue and its index rather than
    // adding another.
    int32 at = -1;
    EXPECT_EQ(pc->addParameterData(3, at), pc->getParameterData(1));
    EXPECT_EQ(at, 1);

    // After clear, the first add makes a queue for the new id at index 0, holding one point.
    changes.clear(); // queues are reused empty for the next block
    EXPECT_EQ(pc->getParameterCount(), 0);
    changes.add(9, 1, 1.0);
    ASSERT_EQ(pc->getParameterCount(), 1);
    EXPECT_EQ(pc->getParameterData(0)->getParameterId(), 9u);
    EXPECT_EQ(pc->getParameterData(0)->getPointCount(), 1);
}
