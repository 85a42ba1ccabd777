// Two threads: one sets parameter and host values the way a wrapper does, the other reads them.
#include "framework/core/IPlugTestBase.h"

#include <gtest/gtest.h>

#include <thread>

using namespace iplug;

namespace {

// One parameter and the "1-1 2-2" channel layout, which gives the input bus two channels, so
// channel 0 exists for the reader's connection checks.
Config makeConfig() {
    Config c;
    c.nParams = 1;
    c.channelIOStr = "1-1 2-2";
    return c;
}

constexpr int kRounds = 20000;

TEST(HostValuesHandOver, ReaderSeesOnlyWrittenValues) {
    IPlugTestBase plug(InstanceInfo{}, makeConfig());
    IParam& param = *plug.GetParam(0);
    param.InitDouble("x", 0.0, 0.0, 1000.0, 1.0, "", IParam::kFlagStepped);

    std::thread writer([&] {
        for (int i = 1; i <= kRounds; ++i) {
            // Only whole numbers are stored. The reader's integer check would catch a torn or
            // half-written double.
            param.Set(i % 1000);
            plug.SetSampleRate(i % 2 ? 44100.0 : 96000.0);
            plug.SetBlockSize(i % 2 ? 64 : 512);
            plug.SetChannelConnections(kInput, 1, 1, i % 2);
            ITimeInfo t;
            t.mSamplePos = i * 64.0;
            plug.SetTimeInfo(t);
            plug.InformHostOfParamChange(0, param.GetNormalized());
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        const double v = param.Value();
        EXPECT_EQ(v, static_cast<int>(v));
        const double sr = plug.GetSampleRate();
        // 48000 is the value the reader can see before the writer's first sample-rate store lands.
        EXPECT_TRUE(sr == 48000.0 || sr == 44100.0 || sr == 96000.0);
        const int bs = plug.GetBlockSize();
        EXPECT_TRUE(bs == kDefaultBlockSize || bs == 64 || bs == 512);
        EXPECT_GE(plug.NChannelsConnected(kInput), 1);
        EXPECT_TRUE(plug.IsChannelConnected(kInput, 0));
        EXPECT_GE(plug.GetSamplePos(), 0.0);
        // The reader thread records begin edits while the writer records value edits. With 20000
        // rounds on each side, the final check expects the record to have filled exactly to
        // kMaxHostEdits.
        plug.BeginInformHostOfParamChange(0); // a second recorder, as from the editor thread
    }
    writer.join();
    EXPECT_EQ(plug.HostEdits().size(), static_cast<size_t>(IPlugTestBase::kMaxHostEdits));
}

} // namespace
