// The 15-bit pseudo-random generator of one plug-in instance, drawn by the oscillator's noise and
// the LFO's random form. Each instance owns one, seeded with 5 when the instance is built, so an
// instance's noise never depends on what other instances draw. Used on the audio thread only.
#pragma once

#include <cstdint>

class Random {
public:
    explicit Random(uint32_t seed = 5) : state(seed) {}

    // Next value, 0..32767 (a linear congruential generator).
    int32_t next() {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }

    // The next noise value, uniform over -1 .. 1 - 1/16384.
    float nextBipolar() { return (static_cast<float>(next()) * (1.0f / 32768.0f) - 0.5f) * 2.0f; }

private:
    uint32_t state;
};
