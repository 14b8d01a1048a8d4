// The process-wide 15-bit pseudo-random generator shared by the oscillator's noise and the LFO's
// random form, seeded with 5 by every plug-in construction. A linear congruential generator kept in
// one relaxed atomic word: no lock on the audio thread, and instances on different threads never
// race (at worst two draws see the same state).
#pragma once

#include <atomic>
#include <cstdint>

namespace Random {

inline std::atomic<uint32_t> state{5};

inline void seed(uint32_t value) { state.store(value, std::memory_order_relaxed); }

// Next value, 0..32767.
inline int32_t next() {
    const uint32_t s = state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    state.store(s, std::memory_order_relaxed);
    return static_cast<int32_t>((s >> 16) & 0x7FFF);
}

}  // namespace Random
