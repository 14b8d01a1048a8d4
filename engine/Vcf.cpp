#include "engine/Vcf.h"

#include <emmintrin.h>

#include <cstring>
#include <type_traits>
#include <utility>

#include "framework/ExpTables.h"
#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

Vcf::Vcf(PluginBase* owner) : block(new Block{}), owner(owner) { owner->getOutputMixer().addModule(this); }

Vcf::~Vcf() { delete block; }

void Vcf::parameterChanged(int32_t, float) {
    // In units of ten octaves of cutoff per unit of signal: up to 1.
    lfoDepth.store(modDepth(paramValue(lfo1Vcf1Mod), 0.01f), std::memory_order_relaxed);
    egDepth.store(bipolarModDepth(paramValue(eg1Vcf1Mod), 0.01f), std::memory_order_relaxed);

    // The block is cleared by the audio thread when it sees the new mode (process).
    mode.store(2 - static_cast<int32_t>(2.0f * paramValue(vcf1FilterType) + 0.5f), std::memory_order_relaxed);
}

void Vcf::updateCoefficients(int32_t currentMode) {
    Block& b = *block;
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float cutoff = paramValue(vcf1Cutoff), resonance = paramValue(vcf1Resonance);
    const float eg = egDepth.load(std::memory_order_relaxed), lfo = lfoDepth.load(std::memory_order_relaxed);
    const float rate = static_cast<float>(sampleRate);
    const bool highPass = currentMode == kHighPass;
    // Three passes over the lanes, each a short chain per lane, so that the processor works on
    // several lanes at once instead of waiting out one long chain (two table lookups, a division
    // and the double arithmetic) lane after lane.
    float w[kLanes];       // cutoff / sample rate
    double sLane[kLanes];  // resonance exponent
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        float x = cutoff - 0.5f + pitchIn[lane] + egModIn[lane] * eg + lfoModIn[lane] * lfo;
        if (x >= 1.0f) x = 1.0f;
        else if (x <= 0.0f) x = 0.0f;
        const float fc = ExpTables::pow2(10.0f * x + 3.0f);
        w[lane] = fc / rate;
    }
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        const double f = highPass ? w[lane] / 2.0 : 2.0 * w[lane];
        const double k = 3.6 * f - 1.6 * f * f - 1.0;
        const double p = (k + 1.0) / 2.0;
        sLane[lane] = (1.0 - p) * 1.386249;
        b.k[lane] = static_cast<float>(k);
        b.a0[lane] = highPass ? 0.9f : static_cast<float>(p);
        b.a1[lane] = highPass ? -0.9f : static_cast<float>(p);
    }
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        const double s = sLane[lane];
        double feedback = 0.0;
        if (s >= 0.0) {
            const double e = ExpTables::powE(static_cast<float>(s));
            feedback = highPass ? -0.4 * e * resonance : e * resonance;
        }
        b.feedback[lane] = static_cast<float>(feedback);
    }
}

int32_t Vcf::takeMode() {
    const int32_t currentMode = mode.load(std::memory_order_relaxed);
    if (currentMode != blockMode) {
        // A new mode starts from silence: coefficients and states all zero until the next tick.
        std::memset(block, 0, sizeof(Block));
        blockMode = currentMode;
    }
    return currentMode;
}

void Vcf::idle(int32_t controlTick) {
    const int32_t currentMode = takeMode();
    if (controlTick) updateCoefficients(currentMode);
}

void Vcf::process(int32_t sampleCount, int32_t controlTick) {
    const int32_t currentMode = takeMode();
    if (controlTick) updateCoefficients(currentMode);

    Block& b = *block;
    // The states of four lanes, held in registers for the sub-block.
    struct Ladder {
        __m128 xPrev, y1, y2, y3, y4;  // previous first-section input, section outputs
    };
    Ladder low{_mm_load_ps(b.xPrev), _mm_load_ps(b.y1), _mm_load_ps(b.y2), _mm_load_ps(b.y3), _mm_load_ps(b.y4)};
    Ladder high{_mm_load_ps(b.xPrev + 4), _mm_load_ps(b.y1 + 4), _mm_load_ps(b.y2 + 4), _mm_load_ps(b.y3 + 4),
                _mm_load_ps(b.y4 + 4)};
    const float* in = audioIn->data;
    float* out = audioOut.data;

    auto section = [](__m128 a0, __m128 a1, __m128 k, __m128 x, __m128 xPrev, __m128 y) {
        return _mm_sub_ps(_mm_add_ps(_mm_mul_ps(a0, x), _mm_mul_ps(a1, xPrev)), _mm_mul_ps(k, y));
    };
    // v - 0.14815 v^3 on v clamped to +-1.5; (0.14815 v) and (v v) are independent, which keeps
    // the cube two multiplies deep on the recursion.
    auto saturate = [](__m128 v) {
        v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1.5f)), _mm_set1_ps(1.5f));
        return _mm_sub_ps(v, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.14815f), v), _mm_mul_ps(v, v)));
    };
    // One frame of the four lanes from h: the recursion, then the mode's output, 3 * (y3' - y4')
    // in band-pass and y4' otherwise, clamped to +-1. The coefficients are read from the block at
    // each use, loads off the recursion's path, which leaves the registers to the states.
    auto step = [&](auto bandPass, Ladder& s, const float* x, int32_t h) {
        const __m128 a0 = _mm_load_ps(b.a0 + h), a1 = _mm_load_ps(b.a1 + h), k = _mm_load_ps(b.k + h);
        const __m128 u = _mm_sub_ps(_mm_load_ps(x), _mm_mul_ps(_mm_load_ps(b.feedback + h), s.y4));
        const __m128 n1 = section(a0, a1, k, u, s.xPrev, s.y1);
        const __m128 n2 = section(a0, a1, k, n1, s.y1, s.y2);
        const __m128 n3 = section(a0, a1, k, n2, s.y2, s.y3);
        const __m128 n4 = saturate(section(a0, a1, k, n3, s.y3, s.y4));
        s = Ladder{u, n1, n2, n3, n4};
        __m128 o = n4;
        if constexpr (decltype(bandPass)::value) o = _mm_mul_ps(_mm_set1_ps(3.0f), _mm_sub_ps(n3, n4));
        return _mm_min_ps(_mm_max_ps(o, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
    };
    // The two halves' recursions are independent. With one half's whole frame and then the
    // other's, the processor runs them side by side at the latency of one; interleaved section by
    // section they compete for the multipliers at the same moments and the loop is an eighth slower.
    auto run = [&](auto bandPass) {
        for (int32_t frame = 0; frame < sampleCount; ++frame) {
            _mm_store_ps(out + 8 * frame, step(bandPass, low, in + 8 * frame, 0));
            _mm_store_ps(out + 8 * frame + 4, step(bandPass, high, in + 8 * frame + 4, 4));
        }
    };
    if (currentMode == kBandPass) run(std::true_type{});
    else run(std::false_type{});

    for (const auto& [s, h] : {std::pair{low, 0}, std::pair{high, 4}}) {
        _mm_store_ps(b.xPrev + h, s.xPrev);
        _mm_store_ps(b.y1 + h, s.y1);
        _mm_store_ps(b.y2 + h, s.y2);
        _mm_store_ps(b.y3 + h, s.y3);
        _mm_store_ps(b.y4 + h, s.y4);
    }
}
