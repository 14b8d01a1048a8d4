#include "engine/Vca.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

Vca::Vca(PluginBase* owner) : owner(owner) { owner->getOutputMixer().addModule(this); }

// The tremolo depth is read at every sub-block; nothing to derive.
void Vca::parameterChanged(int32_t, float) {}

void Vca::idle() { std::fill(std::begin(targetGain), std::end(targetGain), 0.0f); }

bool Vca::quiet() const {
    return std::all_of(std::begin(gain), std::end(gain), [](float g) { return std::fabs(g) < 1e-9f; });
}

void Vca::process(int32_t sampleCount, int32_t) {
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float depth = lfo1Vca1Mod->load(std::memory_order_relaxed);
    alignas(16) float step[kLanes];
    for (int32_t lane = kLanes - 1; lane >= 0; --lane) {
        if (active[lane]) {
            targetGain[lane] = (lfoIn[lane] * depth + 1.0f) * levelIn[lane];
            step[lane] = (targetGain[lane] - gain[lane]) / static_cast<float>(sampleCount);
        } else {
            targetGain[lane] = 0.0f;
            step[lane] = 0.0f;
        }
    }

    __m128 gainL = _mm_load_ps(gain), gainH = _mm_load_ps(gain + 4);
    const __m128 stepL = _mm_load_ps(step), stepH = _mm_load_ps(step + 4);
    const float* in = audioIn->data;
    float* out = audioOut.data;
    for (int32_t frame = 0; frame < sampleCount; ++frame) {
        _mm_store_ps(out + 8 * frame, _mm_mul_ps(_mm_load_ps(in + 8 * frame), gainL));
        _mm_store_ps(out + 8 * frame + 4, _mm_mul_ps(_mm_load_ps(in + 8 * frame + 4), gainH));
        gainL = _mm_add_ps(gainL, stepL);
        gainH = _mm_add_ps(gainH, stepH);
    }
    _mm_store_ps(gain, gainL);
    _mm_store_ps(gain + 4, gainH);
}
