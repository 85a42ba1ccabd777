// Sample loops of the audio path: the A-law compander, its ramped form and the smootherstep ramp.
#pragma once

#include <cstddef>

// Compresses count samples in place with one A (A >= 1): below 1/A linear, above logarithmic; the
// output is not clamped, so magnitudes above 1 are soft-limited. Audio thread.
void aLawCompress(double* samples, double A, std::size_t count) noexcept;

// As aLawCompress, with A moving linearly from a towards b: sample i uses a + (i + 1)(b - a) / count,
// so the last sample is at b. a == b is one block at b.
void aLawCompressRamped(double* samples, std::size_t count, double a, double b) noexcept;

// dst[i] = a + (b - a) c^3 (c (6c - 15) + 10), c = i / (m - 1): from a at the first frame to b at
// the last. No frames: nothing; one frame: b.
void fillSmootherstep(double* dst, std::size_t m, double a, double b) noexcept;
