// Lookup tables of 2^x, e^x and 10^x for 0 <= y < 256: integer part from one table, fraction
// interpolated linearly on a 1/1024 grid. Every exponential of the audio and control paths uses them.
#pragma once

namespace ExpTables {

extern float pow2Int[256], powEInt[256], pow10Int[256];
extern float pow2Frac[1025], powEFrac[1025], pow10Frac[1025];

// Fills the six tables; only the first call in the life of the library does the work.
void fill();

inline float lookup(const float* intTable, const float* fracTable, float y) {
    const int i = static_cast<int>(y);
    const float f = (y - static_cast<float>(i)) * 1024.0f;
    const int j = static_cast<int>(f);
    const float t = f - static_cast<float>(j);
    return ((fracTable[j + 1] - fracTable[j]) * t + fracTable[j]) * intTable[i];
}

inline float pow2(float y) { return lookup(pow2Int, pow2Frac, y); }
inline float powE(float y) { return lookup(powEInt, powEFrac, y); }
inline float pow10(float y) { return lookup(pow10Int, pow10Frac, y); }

}  // namespace ExpTables
