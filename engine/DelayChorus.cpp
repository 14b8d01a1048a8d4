#include "engine/DelayChorus.h"

#include <xmmintrin.h>


#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

namespace {
// Note values of DelayTime's ten steps, as fractions of four beats.
constexpr float kNoteFactor[10] = {0.03125f, 1.0f / 24.0f, 0.0625f, 1.0f / 12.0f, 0.125f,
                                   1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.5f, 1.0f};
}  // namespace

DelayChorus::DelayChorus(PluginBase* owner) : owner(owner), chorusRate(2e-8f) {
    owner->getOutputMixer().addModule(this);
}

// The three parameters are read at every sub-block; nothing to derive.
void DelayChorus::parameterChanged(int32_t, float) {}

int32_t DelayChorus::delayFrames() const {
    const int32_t index = static_cast<int32_t>(delayTime->load(std::memory_order_relaxed) * 9.0f + 0.5f);
    return static_cast<int32_t>(static_cast<float>(owner->getRateTempoProduct()) * kNoteFactor[index]);
}

void DelayChorus::process(int32_t sampleCount, int32_t) {
    const float* in = audioIn->data;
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
    delayWrite = dw, chorusWrite = cw;
}
