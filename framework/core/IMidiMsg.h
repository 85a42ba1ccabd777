// One short MIDI message (status and two data bytes) with its sample offset in the block.
#pragma once

#include <algorithm>
#include <cstdint>

namespace iplug {

struct IMidiMsg {
    enum EStatusMsg {
        kNone = 0,
        kNoteOff = 8,
        kNoteOn = 9,
        kPolyAftertouch = 10,
        kControlChange = 11,
        kProgramChange = 12,
        kChannelAftertouch = 13,
        kPitchWheel = 14,
    };

    int mOffset = 0; // sample offset within the current block
    std::uint8_t mStatus = 0;
    std::uint8_t mData1 = 0;
    std::uint8_t mData2 = 0;

    IMidiMsg() = default;
    IMidiMsg(int offset, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
        : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

    // The channel-message kind of the status byte; kNone for system messages and data bytes.
    EStatusMsg StatusMsg() const {
        const unsigned kind = mStatus >> 4;
        return kind >= kNoteOff && kind <= kPitchWheel ? static_cast<EStatusMsg>(kind) : kNone;
    }

    // MIDI channel 0..15 (the low nibble of the status byte).
    int Channel() const { return mStatus & 0x0F; }

    // Controller number of a Control Change (the first data byte, 0..127).
    int ControlChangeIdx() const { return mData1 & 0x7F; }

    // A Control Change of controller idx as a normalised value data2 / 127; -1 for any other message.
    double ControlChange(int idx) const {
        if (StatusMsg() != kControlChange || ControlChangeIdx() != idx) return -1.0;
        return static_cast<double>(mData2 & 0x7F) / 127.0;
    }

    // Control Change of controller cc (0..127) on channel (0..15); the value is normalised * 127,
    // truncated, after clamping normalised to 0..1.
    void MakeControlChangeMsg(int cc, double normalized, int channel = 0, int offset = 0) {
        mOffset = offset;
        mStatus = static_cast<std::uint8_t>(0xB0 | (channel & 0x0F));
        mData1 = static_cast<std::uint8_t>(cc & 0x7F);
        const double n = normalized >= 0.0 ? std::min(normalized, 1.0) : 0.0; // NaN gives 0
        mData2 = static_cast<std::uint8_t>(static_cast<int>(n * 127.0));
    }

    void Clear() { *this = IMidiMsg(); }

    bool operator==(const IMidiMsg&) const = default;
};

} // namespace iplug
