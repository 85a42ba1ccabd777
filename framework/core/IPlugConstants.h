// Framework-wide types and constants shared by the core, the wrappers and the plug-in.
#pragma once

namespace iplug {

// Processing sample type.
using sample = double;

// Direction of a channel list.
enum ERoute { kInput = 0, kOutput = 1 };

// Largest channel count a bus of the plug-in has.
inline constexpr int kMaxChannels = 2;

// Sample rate the framework reports until a host gives one.
inline constexpr double kDefaultSampleRate = 48000.0;

// Block size the framework reports until a host gives one.
inline constexpr int kDefaultBlockSize = 1024;

// Largest block the block buffers are sized for, whatever a host announces; a longer block runs in
// pieces of this size.
inline constexpr int kMaxBlockFrames = 65536;

// Interval of the idle tick that the wrappers drive.
inline constexpr int kIdleTickIntervalMs = 20;

} // namespace iplug
