// Lanes8: all eight voice lanes in one AVX register, with the operators of Lanes4 (LaneVector.h).
// Only the translation unit built for AVX2 includes this.
#pragma once

#include <immintrin.h>

#include "engine/LaneVector.h"

// Internal to each translation unit, with everything instantiated on them: the AVX2 unit's code
// can never stand in for the SSE units' at link time.
namespace {

struct Lanes8 {
    static constexpr int32_t kWidth = 8;
    __m256 v;

    Lanes8() = default;
    Lanes8(__m256 value) : v(value) {}
    explicit Lanes8(float all) : v(_mm256_set1_ps(all)) {}
    // The lanes are 16-byte aligned, not always 32: unaligned loads, as fast when they happen to be.
    static Lanes8 load(const float* p) { return _mm256_loadu_ps(p); }
    void store(float* p) const { _mm256_storeu_ps(p, v); }
};

inline Lanes8 operator+(Lanes8 a, Lanes8 b) { return _mm256_add_ps(a.v, b.v); }
inline Lanes8 operator-(Lanes8 a, Lanes8 b) { return _mm256_sub_ps(a.v, b.v); }
inline Lanes8 operator*(Lanes8 a, Lanes8 b) { return _mm256_mul_ps(a.v, b.v); }
// The predicate of SSE's cmpge (ordered, signalling).
inline Lanes8 operator>=(Lanes8 a, Lanes8 b) { return _mm256_cmp_ps(a.v, b.v, _CMP_GE_OS); }
inline Lanes8 operator&(Lanes8 a, Lanes8 b) { return _mm256_and_ps(a.v, b.v); }
inline Lanes8 min(Lanes8 a, Lanes8 b) { return _mm256_min_ps(a.v, b.v); }
inline Lanes8 max(Lanes8 a, Lanes8 b) { return _mm256_max_ps(a.v, b.v); }

// The same grouping as the two-group sum: the halves first, then the four pairs.
inline float sumLanes(const Lanes8 (&groups)[1]) {
    const Lanes4 halves[2] = {_mm256_castps256_ps128(groups[0].v), _mm256_extractf128_ps(groups[0].v, 1)};
    return sumLanes(halves);
}

}  // namespace
