#include "engine/Osc.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

#include "framework/ExpTables.h"
#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/Random.h"
#include "framework/PluginBase.h"

Osc::Osc(PluginBase* owner) : voiceState(new VoiceState), owner(owner) { owner->getOutputMixer().addModule(this); }

Osc::~Osc() { delete voiceState; }

void Osc::parameterChanged(int32_t, float) {
    // In pitch units per unit of signal: up to 0.1, twelve semitones.
    lfoFreqDepth.store(modDepth(paramValue(lfo1Osc1FreqMod), 0.001f), std::memory_order_relaxed);
    egFreqDepth.store(bipolarModDepth(paramValue(eg1Osc1FreqMod), 0.001f), std::memory_order_relaxed);

    const int32_t form = static_cast<int32_t>(paramValue(osc1Form) * 4.0f + 0.5f);
    // Rnd keeps the coefficients of the previous form.
    struct Shape { float a, b, c, d; };
    static constexpr Shape shapes[5] = {
        {0, 0, 0, 0}, {0.5f, 1.5f, 6.28318f, 0.14749262f}, {0.5f, 1.5f, 4.0f, 0.0f},
        {0.5f, 1.5f, 100000.0f, 0.0f}, {0.0f, 2.0f, -2.0f, 0.0f}};
    if (form >= 1 && form <= 4) {
        shapeA.store(shapes[form].a, std::memory_order_relaxed);
        shapeB.store(shapes[form].b, std::memory_order_relaxed);
        shapeC.store(shapes[form].c, std::memory_order_relaxed);
        shapeD.store(shapes[form].d, std::memory_order_relaxed);
    }
    formIndex.store(form, std::memory_order_relaxed);
}

// Width and frequency of every active lane, from the previous tick's modulation values.
void Osc::updateControl() {
    VoiceState& v = *voiceState;
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float pwBase = paramValue(osc1PW), pwMod = paramValue(lfo1Osc1PWMod);
    const float transpose = paramValue(osc1Tune) * 0.4f - 0.2f;
    const float egDepth = egFreqDepth.load(std::memory_order_relaxed);
    const float lfoDepth = lfoFreqDepth.load(std::memory_order_relaxed);
    const float rate = static_cast<float>(sampleRate);
    // Two passes over the lanes: the table lookups first, then the divisions, so that the
    // processor works on several lanes at once instead of one long chain per lane.
    float f[kLanes];  // frequency, Hz
    for (int32_t lane = kLanes - 1; lane >= 0; --lane) {
        if (!active[lane]) continue;
        float x = egFreqIn[lane] * egDepth + lfoFreqIn[lane] * lfoDepth + transpose + pitchIn[lane];
        if (x >= 1.0f) x = 1.0f;
        else if (x <= 0.0f) x = 0.0f;
        f[lane] = ExpTables::pow2(10.0f * x + 3.0f);
    }
    for (int32_t lane = kLanes - 1; lane >= 0; --lane) {
        if (!active[lane]) continue;
        float w = pwBase + lfoPwIn[lane] * pwMod;
        if (w >= 0.95f) w = 0.95f;
        else if (w <= 0.0f) w = 0.0f;
        v.pw[lane] = w;
        v.oneMinusPw[lane] = 1.0f - w;
        v.rcpOneMinusPw[lane] = 1.0f / (1.0f - w);
        v.inc[lane] = f[lane] / rate;
        v.rcpInc[lane] = 1.0f / v.inc[lane];
    }
}

void Osc::idle(int32_t sampleCount, int32_t controlTick) {
    if (controlTick) updateControl();
    VoiceState& v = *voiceState;
    if (formIndex.load(std::memory_order_relaxed) == 0) {
        std::fill(std::begin(v.hold), std::end(v.hold), 0.0f);  // inactive lanes: hold 0, phase kept
        return;
    }
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        const double p = v.phase[lane] + static_cast<double>(sampleCount) * v.inc[lane];
        const float wrapped = static_cast<float>(p - std::floor(p));
        v.phase[lane] = wrapped < 1.0f ? wrapped : 0.0f;
    }
}

void Osc::process(int32_t sampleCount, int32_t controlTick) {
    if (controlTick) updateControl();
    VoiceState& v = *voiceState;
    float* out = audioOut.data;

    if (formIndex.load(std::memory_order_relaxed) == 0) {
        // Rnd: sample-and-hold noise, a new value four times per cycle; silent lanes output 0.
        const int32_t* active = owner->getKeyControl().voiceActive;
        for (int32_t frame = 0; frame < sampleCount; ++frame) {
            for (int32_t lane = 0; lane < kLanes; ++lane) {
                if (active[lane]) {
                    v.phase[lane] += v.inc[lane];
                    if (v.phase[lane] >= 0.25f) {
                        v.phase[lane] -= 0.25f;
                        v.hold[lane] = (static_cast<float>(Random::next()) * (1.0f / 32768.0f) - 0.5f) * 2.0f;
                    }
                } else {
                    v.hold[lane] = 0.0f;
                }
                out[8 * frame + lane] = v.hold[lane];
            }
        }
        return;
    }

    if (sampleCount <= 0) return;  // the pipeline below starts one frame ahead
    const __m128 shapeA4 = _mm_set1_ps(shapeA.load(std::memory_order_relaxed));
    const __m128 shapeB4 = _mm_set1_ps(shapeB.load(std::memory_order_relaxed));
    const __m128 shapeC4 = _mm_set1_ps(shapeC.load(std::memory_order_relaxed));
    const float d = shapeD.load(std::memory_order_relaxed);
    const __m128 shapeD4 = _mm_set1_ps(d);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    // Stage 1 of a frame of four lanes: the phase, and a, 0 through the gap, then 0..1 over the
    // rest of the cycle.
    auto position = [&](__m128& phase, int32_t h) {
        phase = _mm_add_ps(phase, _mm_load_ps(v.inc + h));
        phase = _mm_sub_ps(phase, _mm_and_ps(_mm_cmpge_ps(phase, one), one));
        return _mm_mul_ps(_mm_max_ps(_mm_sub_ps(phase, _mm_load_ps(v.pw + h)), zero),
                          _mm_load_ps(v.rcpOneMinusPw + h));
    };
    // Stage 2: the waveform at a. The per-lane values come from the state block at each use.
    auto wave = [&](auto cubic, __m128 a, int32_t h) {
        const __m128 inc = _mm_load_ps(v.inc + h);
        // u: a triangle (or, for the saw, a ramp) over a, centred on 0.
        const __m128 u = _mm_sub_ps(
            _mm_min_ps(_mm_sub_ps(shapeB4, a), _mm_max_ps(_mm_sub_ps(shapeA4, a), a)), half);
        __m128 s = _mm_mul_ps(u, shapeC4);
        // With shapeD = +0 (Tri, Sqr, Saw), s - shapeD * s^3 is s + 0: |s| is at most 25000, so
        // the product is a zero of the sign of s, and only -0 turns into +0.
        if constexpr (decltype(cubic)::value)
            s = _mm_sub_ps(s, _mm_mul_ps(shapeD4, _mm_mul_ps(_mm_mul_ps(s, s), s)));
        else
            s = _mm_add_ps(s, zero);
        s = _mm_min_ps(_mm_max_ps(s, minusOne), one);
        // Edge softener: falls to 0 within one increment of a = 0, 0.5 and 1.
        const __m128 m = _mm_min_ps(_mm_sub_ps(one, a), a);
        const __m128 q = _mm_min_ps(m, _mm_sub_ps(half, m));
        const __m128 g = _mm_mul_ps(_mm_min_ps(_mm_mul_ps(q, _mm_load_ps(v.oneMinusPw + h)), inc),
                                    _mm_load_ps(v.rcpInc + h));
        return _mm_mul_ps(s, g);
    };
    // Both halves in the same frame loop, and each frame's position one frame ahead of its
    // waveform: the short phase recursions run ahead while the long waveform chain of one frame
    // overlaps the next one's, which the processor could not reach on its own.
    __m128 phaseL = _mm_load_ps(v.phase), phaseH = _mm_load_ps(v.phase + 4);
    auto run = [&](auto cubic) {
        __m128 aL = position(phaseL, 0), aH = position(phaseH, 4);
        for (int32_t frame = 0; frame + 1 < sampleCount; ++frame) {
            const __m128 nextL = position(phaseL, 0), nextH = position(phaseH, 4);
            _mm_store_ps(out + 8 * frame, wave(cubic, aL, 0));
            _mm_store_ps(out + 8 * frame + 4, wave(cubic, aH, 4));
            aL = nextL, aH = nextH;
        }
        _mm_store_ps(out + 8 * (sampleCount - 1), wave(cubic, aL, 0));
        _mm_store_ps(out + 8 * (sampleCount - 1) + 4, wave(cubic, aH, 4));
    };
    if (d == 0.0f && !std::signbit(d)) run(std::false_type{});
    else run(std::true_type{});
    _mm_store_ps(v.phase, phaseL);
    _mm_store_ps(v.phase + 4, phaseH);
}
