#include "engine/DelayChorus.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

namespace {
// Note values of DelayTime's ten steps, as fractions of four beats.
constexpr float kNoteFactor[10] = {0.03125f, 1.0f / 24.0f, 0.0625f, 1.0f / 12.0f, 0.125f,
                                   1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.5f, 1.0f};
}  // namespace

DelayChorus::DelayChorus(PluginBase* owner) : owner(owner), chorusRate(std::bit_cast<float>(0x32ABCC77u)) {
    // cos w = 1 - rate / 2, so sin(w / 2) = sqrt(rate) / 2.
    const double w = 2.0 * std::asin(std::sqrt(static_cast<double>(chorusRate)) / 2.0);
    for (int32_t n = 1; n <= kMaxFrames; ++n) {
        sweepU1[n] = std::sin(n * w) / std::sin(w);
        sweepU2[n] = std::sin((n - 1) * w) / std::sin(w);
    }
    owner->getOutputMixer().addModule(this);
}

// The three parameters are read at every sub-block; nothing to derive.
void DelayChorus::parameterChanged(int32_t, float) {}

int32_t DelayChorus::delayFrames() const {
    const int32_t index = static_cast<int32_t>(delayTime->load(std::memory_order_relaxed) * 9.0f + 0.5f);
    return static_cast<int32_t>(static_cast<float>(owner->getRateTempoProduct()) * kNoteFactor[index]);
}

void DelayChorus::process(int32_t sampleCount, int32_t) { render(audioIn->data, sampleCount); }

bool DelayChorus::holdsSound() const {
    const bool echo = delayLevel->load(std::memory_order_relaxed) != 0.0f && framesSinceLoud < kDelaySize;
    const bool chorus = chorusDepth->load(std::memory_order_relaxed) != 0.0f && framesSinceLoud < kChorusSize;
    return echo || chorus;
}

void DelayChorus::render(const float* in, int32_t sampleCount) {
    float* out = stereoOut.data;
    const int32_t delay = delayFrames();
    const float level = delayLevel->load(std::memory_order_relaxed);
    const float depth = chorusDepth->load(std::memory_order_relaxed);
    constexpr int32_t delayMask = kDelaySize - 1, chorusMask = kChorusSize - 1;
    // The oscillator and the ring positions live in registers for the sub-block: the stores into
    // the rings and the output could otherwise alias them and force a reload every frame.
    float sinPart = chorusSin, cosPart = chorusCos;
    const float rate = chorusRate;
    int32_t dw = delayWrite, cw = chorusWrite;
    for (int32_t frame = 0; frame < sampleCount; ++frame) {
        // Mono mix: (l0+l4, l1+l5, l2+l6, l3+l7), then (l0+l4 + l1+l5) + (l3+l7 + l2+l6).
        const __m128 s = _mm_add_ps(_mm_load_ps(in + 8 * frame), _mm_load_ps(in + 8 * frame + 4));
        const __m128 pairs = _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));
        const float x = _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));

        float sine = sinPart + cosPart;
        sine = sine < 1.0f ? sine : 1.0f;
        sine = sine > -1.0f ? sine : -1.0f;
        sinPart = sine;
        cosPart = cosPart - rate * sine;
        dw = (dw + 1) & delayMask;
        cw = (cw + 1) & chorusMask;

        // Echo: the line holds dry plus echo, so each repeat is `level` times the one before.
        const float e = delayLine[(dw - delay) & delayMask] * level;
        delayLine[dw] = x + e + 1e-12f;  // keeps a decaying line out of denormals
        const float y = x + e;
        chorusLine[cw] = y;

        // Left tap 1500 - m frames behind, right tap 1500 + m, interpolated linearly.
        const float m = sinPart * 100.0f;
        const int32_t mi = static_cast<int32_t>(m);
        const float r = m - static_cast<float>(mi);
        const int32_t i = (cw + mi - kChorusCentre) & chorusMask;
        const float a = chorusLine[i] + (chorusLine[(i + 1) & chorusMask] - chorusLine[i]) * r;
        const int32_t j = (cw - mi - kChorusCentre) & chorusMask;
        const float b = chorusLine[j] + (chorusLine[(j - 1) & chorusMask] - chorusLine[j]) * r;
        out[2 * frame] = a * depth + y;
        out[2 * frame + 1] = b * depth + y;
    }
    chorusSin = sinPart, chorusCos = cosPart;
    // The chorus ring now holds this sub-block's dry-plus-echo values: the loudest counts.
    float loudest = 0.0f;
    for (int32_t k = 0; k < sampleCount; ++k) loudest = std::max(loudest, std::fabs(chorusLine[(chorusWrite + 1 + k) & chorusMask]));
    delayWrite = dw, chorusWrite = cw;
    framesSinceLoud = loudest > kQuiet ? 0 : std::min(framesSinceLoud + sampleCount, kDelaySize);
}

namespace {
// Fills count positions of a ring from just after `newest`, wrapping at its end.
void fillRing(float* ring, int32_t size, int32_t newest, int32_t count, float value) {
    const int32_t first = (newest + 1) & (size - 1);
    const int32_t head = std::min(count, size - first);
    std::fill(ring + first, ring + first + head, value);
    std::fill(ring, ring + (count - head), value);
}
}  // namespace

void DelayChorus::idle(int32_t sampleCount) {
    // What rendering silence would write: 1e-12 into the echo ring, 0 into the chorus ring. A
    // ring already quiet holds nothing a tap could bring back above kQuiet, and stays as it is.
    if (framesSinceLoud < kDelaySize) fillRing(delayLine, kDelaySize, delayWrite, sampleCount, 1e-12f);
    if (framesSinceLoud < kChorusSize) fillRing(chorusLine, kChorusSize, chorusWrite, sampleCount, 0.0f);
    framesSinceLoud = std::min(framesSinceLoud + sampleCount, kDelaySize);
    delayWrite = (delayWrite + sampleCount) & (kDelaySize - 1);
    chorusWrite = (chorusWrite + sampleCount) & (kChorusSize - 1);

    // One step is s' = s + c, c' = c - rate s' (the clamp at +-1 only trims rounding at the peaks).
    const double s = chorusSin, c = chorusCos, r = chorusRate;
    const double u1 = sweepU1[sampleCount], u2 = sweepU2[sampleCount];
    const double sine = u1 * (s + c) - u2 * s;
    chorusCos = static_cast<float>(u1 * (c - r * (s + c)) - u2 * c);
    chorusSin = static_cast<float>(std::clamp(sine, -1.0, 1.0));
    std::memset(stereoOut.data, 0, sizeof(float) * 2 * static_cast<size_t>(sampleCount));
}
