// Whether a block the instrument played is silent, for the formats that tell their host so (VST 3's
// silence flags, CLAP's sleep). The test runs over every block of a quiet instrument, so it is
// cheap where the block is silent and cheaper where it sounds: a sounding block is almost always
// told by its first or last sample.
#pragma once

#include <cstdint>

namespace binding {

// True when no sample of the channel has any of the bits set.
bool noBits(const float* samples, uint32_t frames, uint32_t bits);

// Every sample +0, as the instrument writes while it is dormant.
inline bool allPositiveZero(const float* samples, uint32_t frames) { return noBits(samples, frames, 0xFFFFFFFFu); }
// Every sample a zero of either sign.
inline bool allZero(const float* samples, uint32_t frames) { return noBits(samples, frames, 0x7FFFFFFFu); }

}  // namespace binding
