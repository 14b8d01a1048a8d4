/*
 * Tests whether any sample of a channel has one of the given bits set, working on the floats' raw
 * bit patterns. The first and last samples can settle it early; otherwise everything is ORed
 * together and masked once at the end.
 */
#include "binding/Silence.h"

#include <emmintrin.h>

#include <cstring>

namespace binding {

namespace {

uint32_t bitsOf(const float* sample) {
    uint32_t bits;
    std::memcpy(&bits, sample, sizeof bits);
    return bits;
}

}  // namespace

bool noBits(const float* samples, uint32_t frames, uint32_t bits) {
    // An empty block counts as silent, and returning here keeps frames - 1 from wrapping.
    if (frames == 0) return true;
    if ((bitsOf(samples) | bitsOf(samples + frames - 1)) & bits) return false;
    // The OR of every sample, sixteen at a time in two lanes.
    __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(samples + i);
        a = _mm_or_si128(a, _mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)));
        b = _mm_or_si128(b, _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    }
    // Takes what the blocks of sixteen leave: of 37 frames, the last five.
    uint32_t rest = 0;
    for (; i < frames; ++i) rest |= bitsOf(samples + i);
    const __m128i all = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi32(static_cast<int>(bits)));
    return (rest & bits) == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace binding
