// Voice lanes side by side in one vector register: Lanes4 holds four lanes (SSE), and
// LaneVectorAvx2.h adds Lanes8 with all eight (AVX2). The per-frame steps of the voice modules are
// written once against the operators below and compiled for either. Every operation is one
// instruction with the same rounding in both, so the two give the same samples.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// Internal to each translation unit, with everything instantiated on them: the AVX2 unit's code
// can never stand in for the SSE units' at link time.
namespace {

struct Lanes4 {
    static constexpr int32_t kWidth = 4;
    __m128 v;

    Lanes4() = default;
    Lanes4(__m128 value) : v(value) {}
    explicit Lanes4(float all) : v(_mm_set1_ps(all)) {}
    // From 16-byte-aligned lanes.
    static Lanes4 load(const float* p) { return _mm_load_ps(p); }
    void store(float* p) const { _mm_store_ps(p, v); }
};

inline Lanes4 operator+(Lanes4 a, Lanes4 b) { return _mm_add_ps(a.v, b.v); }
inline Lanes4 operator-(Lanes4 a, Lanes4 b) { return _mm_sub_ps(a.v, b.v); }
inline Lanes4 operator*(Lanes4 a, Lanes4 b) { return _mm_mul_ps(a.v, b.v); }
// All bits set in the lanes where a >= b, none elsewhere; for masking with &.
inline Lanes4 operator>=(Lanes4 a, Lanes4 b) { return _mm_cmpge_ps(a.v, b.v); }
inline Lanes4 operator&(Lanes4 a, Lanes4 b) { return _mm_and_ps(a.v, b.v); }
// b where either is a NaN: the instruction's own rule, the same in both widths.
inline Lanes4 min(Lanes4 a, Lanes4 b) { return _mm_min_ps(a.v, b.v); }
inline Lanes4 max(Lanes4 a, Lanes4 b) { return _mm_max_ps(a.v, b.v); }

// The eight lanes of one frame as two groups, summed ((0 + 4) + (1 + 5)) + ((3 + 7) + (2 + 6)).
inline float sumLanes(const Lanes4 (&groups)[2]) {
    const __m128 s = _mm_add_ps(groups[0].v, groups[1].v);
    const __m128 pairs = _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

}  // namespace
