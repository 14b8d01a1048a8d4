/*
 * Precomputes the power tables that the inline lookups interpolate, so fill must have run before
 * the first lookup.
 */
#include "framework/ExpTables.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace ExpTables {

float pow2Int[256], powEInt[256], pow10Int[256];
float pow2Frac[1025], powEFrac[1025], pow10Frac[1025];

namespace {
std::atomic<bool> filled{false};

// base^exponent in double, stored as float; beyond the float range it is +infinity.
float entry(double base, float exponent) {
    const double v = std::pow(base, static_cast<double>(exponent));
    // Tested before the cast because a double beyond the float range has no defined conversion;
    // 10^39 and up therefore become infinity.
    return v > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity() : static_cast<float>(v);
}
}  // namespace

void fill() {
    if (filled.load(std::memory_order_acquire)) return;
    const double e = static_cast<double>(2.7182817459106445f);  // the float nearest to e
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(i);
        pow2Int[i] = entry(2.0, x);
        powEInt[i] = entry(e, x);
        pow10Int[i] = entry(10.0, x);
    }
    // Entry 1024 (x = 1) is included because lookup reads fracTable[j + 1], with j up to 1023.
    for (int j = 0; j <= 1024; ++j) {
        const float x = static_cast<float>(j) * (1.0f / 1024.0f);
        pow2Frac[j] = entry(2.0, x);
        powEFrac[j] = entry(e, x);
        pow10Frac[j] = entry(10.0, x);
    }
    // Stored last: a thread that sees true through the acquire load also sees the finished tables.
    filled.store(true, std::memory_order_release);
}

}  // namespace ExpTables
