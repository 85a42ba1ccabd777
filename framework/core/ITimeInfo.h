// The host's transport information for the current block.
#pragma once

namespace iplug {

struct ITimeInfo {
    double mSamplePos = 0.0; // samples since the start of the host timeline
    double mPPQPos = 0.0;    // quarter notes since the start of the timeline
    double mTempo = 120.0;   // beats per minute
    int mNumerator = 4;      // time signature
    int mDenominator = 4;
    bool mTransportIsRunning = false;
    bool mTransportLoopEnabled = false;

    bool operator==(const ITimeInfo&) const = default;
};

} // namespace iplug
