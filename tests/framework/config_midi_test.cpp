/*
 * Exercises core helpers in isolation: how Config turns a channel I/O string into input-output
 * pairs and finds the widest side, how FourCC packs four characters into an int, how a
 * ParamChangeSource value maps to its name, and how IMidiMsg splits a status byte and builds a
 * controller message. Each test walks a table of cases and tags each failed expectation with the
 * case's input, so a failing row names itself.
 */
#include "framework/core/Config.h"
#include "framework/core/IMidiMsg.h"
#include "framework/core/ParamChangeSource.h"

#include <gtest/gtest.h>

#include <vector>

using iplug::Config;
using iplug::IMidiMsg;

namespace {

struct IOCase {
    const char* str;
    std::vector<Config::ChannelIO> expected;
};

TEST(Config, ParsesChannelIOPairsAndRejectsMalformedStrings) {
    // One malformed token empties the whole result instead of keeping the pairs before it, as "1-1
    // 2" shows; surrounding spaces and a zero count are accepted.
    const std::vector<IOCase> cases = {
        {"1-1 2-2", {{1, 1}, {2, 2}}},
        {"  2-2 ", {{2, 2}}},
        {"0-2", {{0, 2}}},
        {"", {}},
        {"1-", {}},
        {"-1", {}},
        {"1-1x", {}},
        {"1-1,2-2", {}},
        {"99-1", {}},
        {"1-1 2", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Config::ParseChannelIO(c.str), c.expected) << "'" << c.str << "'";
    EXPECT_TRUE(Config::ParseChannelIO(nullptr).empty());

    // MaxNChannels takes the largest count on each side separately: inputs 1 and 2 and outputs 2
    // and 1 both give 2.
    const auto ios = Config::ParseChannelIO("1-2 2-1");
    EXPECT_EQ(Config::MaxNChannels(ios, iplug::kInput), 2);
    EXPECT_EQ(Config::MaxNChannels(ios, iplug::kOutput), 2);
    EXPECT_EQ(Config::MaxNChannels({}, iplug::kOutput), 0);
}

TEST(Config, FourCCPutsTheFirstCharacterInTheTopByte) {
    static_assert(Config::FourCC("Vesk") == 0x5665736B);
    static_assert(Config::FourCC("PlmA") == 0x506C6D41);
    // With 0xFF first the top bit is set, so the result is a negative int; the test compares it
    // with the same bit pattern cast from unsigned.
    EXPECT_EQ(Config::FourCC("\xff\x01\x02\x03"), static_cast<int>(0xFF010203u));
}

TEST(ParamChangeSource, NamesFollowTheNumbering) {
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "Reset"},           {1, "Host"},      {2, "Preset"},  {3, "UI"},
        {4, "Editor Delegate"}, {5, "Recompile"}, {6, "Unknown"}, {42, "Unknown"}};
    for (const auto& [value, name] : cases)
        EXPECT_STREQ(iplug::ParamChangeSourceStr(static_cast<iplug::ParamChangeSource>(value)), name)
            << value;
}

struct MidiCase {
    const char* what;
    IMidiMsg msg;
    IMidiMsg::EStatusMsg status;
    int channel;
    double cc7; // ControlChange(7)
};

TEST(IMidiMsg, DecodesStatusChannelAndControllerValue) {
    // Status comes from the high nibble and channel from the low one even for bytes that are no
    // channel message, so 0xF8 and 0x45 still report channels 8 and 5; ControlChange(7) gives the
    // value over 127, or -1 for another controller or status.
    const std::vector<MidiCase> cases = {
        {"CC 7 ch 1", {0, 0xB0, 7, 127}, IMidiMsg::kControlChange, 0, 1.0},
        {"CC 7 ch 16", {0, 0xBF, 7, 0}, IMidiMsg::kControlChange, 15, 0.0},
        {"CC 8", {0, 0xB0, 8, 64}, IMidiMsg::kControlChange, 0, -1.0},
        {"note on", {0, 0x90, 7, 64}, IMidiMsg::kNoteOn, 0, -1.0},
        {"pitch wheel", {0, 0xE3, 0, 64}, IMidiMsg::kPitchWheel, 3, -1.0},
        {"system", {0, 0xF8, 0, 0}, IMidiMsg::kNone, 8, -1.0},
        {"data byte as status", {0, 0x45, 7, 1}, IMidiMsg::kNone, 5, -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.msg.StatusMsg(), c.status) << c.what;
        EXPECT_EQ(c.msg.Channel(), c.channel) << c.what;
        EXPECT_DOUBLE_EQ(c.msg.ControlChange(7), c.cc7) << c.what;
    }
    EXPECT_DOUBLE_EQ(IMidiMsg(0, 0xB0, 7, 64).ControlChange(7), 64.0 / 127.0);
}

TEST(IMidiMsg, MakeControlChangeTruncatesAndClamps) {
    // The normalized value is scaled by 127, truncated and clamped: 0.5 gives 63.5, stored as 63,
    // and 0.999 gives 126.87, stored as 126.
    const std::vector<std::pair<double, int>> cases = {{0.0, 0},     {1.0, 127}, {0.5, 63},
                                                       {0.999, 126}, {-2.0, 0},  {3.0, 127}};
    for (const auto& [normalized, data2] : cases) {
        IMidiMsg msg;
        msg.MakeControlChangeMsg(74, normalized, 2, 17);
        EXPECT_EQ(msg.mStatus, 0xB2);
        EXPECT_EQ(msg.ControlChangeIdx(), 74);
        EXPECT_EQ(msg.mData2, data2) << normalized;
        EXPECT_EQ(msg.mOffset, 17);
    }
    IMidiMsg msg(5, 0x90, 1, 2);
    msg.Clear();
    EXPECT_EQ(msg, IMidiMsg());
}

} // namespace
