/*
 * Fills a program's values and name, starting with zeros and "None", then from a big-endian image
 * or from another program.
 */
#include "framework/Program.h"

#include <cmath>
#include <cstring>

Program::Program(int32_t count) : values(new std::atomic<float>[count > 0 ? count : 0]), count(count) {
    for (int32_t i = 0; i < count; ++i) setValue(i, 0.0f);
    std::strcpy(name, "None");
}

void Program::loadImage(const unsigned char* image) {
    if (!image) return;
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* b = image + 56 + 4 * i;
        // Built by shifts, so the machine's byte order does not matter: the bytes 3F 00 00 00 give
        // 0x3F000000, which is 0.5.
        const uint32_t bits = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (x >= 0.0f && x <= 1.0f) setValue(i, x);  // false for NaN too
    }
}

void Program::copyFrom(const Program& other) {
    for (int32_t i = 0; i < count && i < other.count; ++i) setValue(i, other.value(i));
    std::memcpy(name, other.name, sizeof name);
}
