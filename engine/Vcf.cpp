#include "engine/Vcf.h"

#include <emmintrin.h>

#include <cstring>

#include "engine/ExpTables.h"
#include "engine/KeyControl.h"
#include "engine/OutputMixer.h"
#include "framework/PluginBase.h"

namespace {
float load(const ParamValue* p) { return p->load(std::memory_order_relaxed); }
}  // namespace

Vcf::Vcf(PluginBase* owner) : block(new Block{}), owner(owner) { owner->getOutputMixer().addModule(this); }

Vcf::~Vcf() { delete block; }

void Vcf::parameterChanged(int32_t, float) {
    const float lfo = load(lfo1Vcf1Mod);
    lfoDepth.store(lfo == 0.0f ? 0.0f : 0.01f * ExpTables::pow10(2.0f * lfo), std::memory_order_relaxed);

    const float eg = load(eg1Vcf1Mod);
    float depth = 0.0f;
    if (eg > 0.5f) depth = 0.01f * ExpTables::pow10(4.0f * (eg - 0.5f));
    else if (eg < 0.5f) depth = -0.01f * ExpTables::pow10(4.0f * (0.5f - eg));
    egDepth.store(depth, std::memory_order_relaxed);

    // The block is cleared by the audio thread when it sees the new mode (process).
    mode.store(2 - static_cast<int32_t>(2.0f * load(vcf1FilterType) + 0.5f), std::memory_order_relaxed);
}

void Vcf::updateCoefficients(int32_t currentMode) {
    Block& b = *block;
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float cutoff = load(vcf1Cutoff), resonance = load(vcf1Resonance);
    const float eg = egDepth.load(std::memory_order_relaxed), lfo = lfoDepth.load(std::memory_order_relaxed);
    const float rate = static_cast<float>(sampleRate);
    const bool highPass = currentMode == kHighPass;
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        float x = cutoff - 0.5f + pitchIn[lane] + egModIn[lane] * eg + lfoModIn[lane] * lfo;
        if (x >= 1.0f) x = 1.0f;
        else if (x <= 0.0f) x = 0.0f;
        const float fc = ExpTables::pow2(10.0f * x + 3.0f);
        const float w = fc / rate;
        const double f = highPass ? w / 2.0 : 2.0 * w;
        const double k = 3.6 * f - 1.6 * f * f - 1.0;
        const double p = (k + 1.0) / 2.0;
        const double s = (1.0 - p) * 1.386249;
        double feedback = 0.0;
        if (s >= 0.0) {
            const double e = ExpTables::powE(static_cast<float>(s));
            feedback = highPass ? -0.4 * e * resonance : e * resonance;
        }
        b.k[lane] = static_cast<float>(k);
        b.a0[lane] = highPass ? 0.9f : static_cast<float>(p);
        b.a1[lane] = highPass ? -0.9f : static_cast<float>(p);
        b.feedback[lane] = static_cast<float>(feedback);
    }
}

void Vcf::process(int32_t sampleCount, int32_t controlTick) {
    const int32_t currentMode = mode.load(std::memory_order_relaxed);
    if (currentMode != blockMode) {
        // A new mode starts from silence: coefficients and states all zero until the next tick.
        std::memset(block, 0, sizeof(Block));
        blockMode = currentMode;
    }
    if (controlTick) updateCoefficients(currentMode);

    Block& b = *block;
    // Both halves run in the same per-sample loop so that their two recursions overlap. The
    // coefficients are read from the block at each use (loads off the recursion's critical path),
    // which leaves the registers to the states.
    const float* a0 = b.a0;
    const float* a1 = b.a1;
    const float* k = b.k;
    const float* fb = b.feedback;
    __m128 y1L = _mm_load_ps(b.y1), y1H = _mm_load_ps(b.y1 + 4);
    __m128 y2L = _mm_load_ps(b.y2), y2H = _mm_load_ps(b.y2 + 4);
    __m128 y3L = _mm_load_ps(b.y3), y3H = _mm_load_ps(b.y3 + 4);
    __m128 y4L = _mm_load_ps(b.y4), y4H = _mm_load_ps(b.y4 + 4);
    __m128 xPrevL = _mm_load_ps(b.xPrev), xPrevH = _mm_load_ps(b.xPrev + 4);
    const __m128 sat = _mm_set1_ps(0.14815f);
    const __m128 limit = _mm_set1_ps(1.5f), minusLimit = _mm_set1_ps(-1.5f);

    const float* in = audioIn->data;
    float* out = audioOut.data;
    // The recursion leaves y4' in audioOut and y3' here; the output stage below turns them into
    // the mode's output, so the recursion keeps every state in a register.
    alignas(16) float third[kMaxFrames * kLanes];
    auto section = [](__m128 a0, __m128 a1, __m128 k, __m128 x, __m128 xPrev, __m128 y) {
        return _mm_sub_ps(_mm_add_ps(_mm_mul_ps(a0, x), _mm_mul_ps(a1, xPrev)), _mm_mul_ps(k, y));
    };
    auto saturate = [&](__m128 v) {
        v = _mm_min_ps(_mm_max_ps(v, minusLimit), limit);
        return _mm_sub_ps(v, _mm_mul_ps(sat, _mm_mul_ps(_mm_mul_ps(v, v), v)));
    };
    for (int32_t frame = 0; frame < sampleCount; ++frame) {
        const __m128 a0L = _mm_load_ps(a0), a0H = _mm_load_ps(a0 + 4);
        const __m128 a1L = _mm_load_ps(a1), a1H = _mm_load_ps(a1 + 4);
        const __m128 kL = _mm_load_ps(k), kH = _mm_load_ps(k + 4);
        const __m128 uL = _mm_sub_ps(_mm_load_ps(in + 8 * frame), _mm_mul_ps(_mm_load_ps(fb), y4L));
        const __m128 uH = _mm_sub_ps(_mm_load_ps(in + 8 * frame + 4), _mm_mul_ps(_mm_load_ps(fb + 4), y4H));
        const __m128 n1L = section(a0L, a1L, kL, uL, xPrevL, y1L);
        const __m128 n1H = section(a0H, a1H, kH, uH, xPrevH, y1H);
        const __m128 n2L = section(a0L, a1L, kL, n1L, y1L, y2L);
        const __m128 n2H = section(a0H, a1H, kH, n1H, y1H, y2H);
        const __m128 n3L = section(a0L, a1L, kL, n2L, y2L, y3L);
        const __m128 n3H = section(a0H, a1H, kH, n2H, y2H, y3H);
        const __m128 n4L = saturate(section(a0L, a1L, kL, n3L, y3L, y4L));
        const __m128 n4H = saturate(section(a0H, a1H, kH, n3H, y3H, y4H));
        xPrevL = uL, xPrevH = uH;
        y1L = n1L, y1H = n1H;
        y2L = n2L, y2H = n2H;
        y3L = n3L, y3H = n3H;
        y4L = n4L, y4H = n4H;
        _mm_store_ps(third + 8 * frame, n3L), _mm_store_ps(third + 8 * frame + 4, n3H);
        _mm_store_ps(out + 8 * frame, n4L), _mm_store_ps(out + 8 * frame + 4, n4H);
    }

    // Output: 3 * (y3' - y4') in band-pass, y4' otherwise, clamped to +-1.
    const __m128 bandPass = _mm_castsi128_ps(_mm_set1_epi32(currentMode == kBandPass ? -1 : 0));
    const __m128 three = _mm_set1_ps(3.0f), one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
    for (int32_t i = 0; i < sampleCount * kLanes; i += 4) {
        const __m128 y4 = _mm_load_ps(out + i);
        const __m128 bp = _mm_mul_ps(three, _mm_sub_ps(_mm_load_ps(third + i), y4));
        const __m128 o = _mm_or_ps(_mm_and_ps(bandPass, bp), _mm_andnot_ps(bandPass, y4));
        _mm_store_ps(out + i, _mm_min_ps(_mm_max_ps(o, minusOne), one));
    }
    _mm_store_ps(b.y1, y1L), _mm_store_ps(b.y1 + 4, y1H);
    _mm_store_ps(b.y2, y2L), _mm_store_ps(b.y2 + 4, y2H);
    _mm_store_ps(b.y3, y3L), _mm_store_ps(b.y3 + 4, y3H);
    _mm_store_ps(b.y4, y4L), _mm_store_ps(b.y4 + 4, y4H);
    _mm_store_ps(b.xPrev, xPrevL), _mm_store_ps(b.xPrev + 4, xPrevH);
}
