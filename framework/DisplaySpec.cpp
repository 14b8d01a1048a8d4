/*
 * Turns a 0..1 parameter value into readout text and snaps it to stepped positions, steered by a
 * short spec string whose first character picks the format. The string is parsed afresh on each
 * call, so no state is kept.
 */
#include "framework/DisplaySpec.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kTextSize = 256;  // the value display's text buffer
}

int32_t specStepCount(const char* spec) {
    int n = 0;
    if (!spec || spec[0] != 'S' || std::sscanf(spec + 1, "%d", &n) != 1) return 0;
    return n;
}

float specSnap(float value, int32_t steps) {
    // With one step the divisor below would be 0.
    if (steps < 2) return value;
    const float last = static_cast<float>(steps - 1);
    // Adding a half makes the truncating cast round: 5 steps and 0.6 give 2.9, so position 2 and
    // the result 0.5.
    return static_cast<float>(static_cast<int32_t>(last * value + 0.5f)) / last;
}

void specStringConvert(float value, char* text, void* displaySpec) {
    const char* spec = static_cast<const char*>(displaySpec);
    if (!spec) {
        std::snprintf(text, kTextSize, "%3.0f%%", static_cast<double>(value * 100.0f));
        return;
    }
    if (spec[0] == 'H') {
        std::snprintf(text, kTextSize, "%+2.0f%%", static_cast<double>((value - 0.5f) * 200.0f));
        return;
    }
    if (spec[0] == 'S') {
        const int32_t n = specStepCount(spec);
        if (n > 0) {
            int32_t k = static_cast<int32_t>(static_cast<float>(n) * value);
            // A value of 1.0 lands one past the last label: n = 4 gives k = 4, pulled back to 3.
            if (k > n - 1) k = n - 1;
            if (k < 0) k = 0;
            // Label k sits after the (k+1)-th comma.
            const char* label = spec;
            // For "S3,a,b,c" and k = 1 two commas are passed, leaving label at "b,c"; running out
            // of commas makes it null and ends the loop.
            for (int32_t commas = 0; label && commas <= k; ++commas) {
                label = std::strchr(label, ',');
                if (label) ++label;
            }
            if (label) {
                size_t length = std::strcspn(label, ",");
                if (length >= kTextSize) length = kTextSize - 1;
                std::memcpy(text, label, length);
                text[length] = 0;
                return;
            }
        }
        // A count without its labels (a pure step count) shows the plain value.
    }
    std::snprintf(text, kTextSize, "%.2f", static_cast<double>(value));
}
