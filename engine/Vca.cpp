/*
 * Ramps each active lane's gain towards its envelope level times the tremolo. In a sub-block,
 * control has to run before step, which reads the increments it sets. The final gains are stored
 * back, so the next ramp starts where this one ended.
 */
#include "engine/Vca.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/LaneVector.h"
#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

Vca::Vca(PluginBase* owner) : owner(owner) { owner->getOutputMixer().addModule(this); }

// The tremolo depth is read at every sub-block; nothing to derive.
void Vca::parameterChanged(int32_t, float) {}

void Vca::idle() { std::fill(std::begin(targetGain), std::end(targetGain), 0.0f); }

bool Vca::quiet() const {
    // Rounding in the ramp can leave a tiny gain of either sign, hence the magnitude and the
    // threshold.
    return std::all_of(std::begin(gain), std::end(gain), [](float g) { return std::fabs(g) < 1e-9f; });
}

void Vca::control(int32_t sampleCount) {
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float depth = lfo1Vca1Mod->load(std::memory_order_relaxed);
    for (int32_t lane = kLanes - 1; lane >= 0; --lane) {
        if (active[lane]) {
            targetGain[lane] = (lfoIn[lane] * depth + 1.0f) * levelIn[lane];
            // From gain 0.2 to target 0.6 over 4 frames the step is 0.1; the frames use 0.2, 0.3,
            // 0.4 and 0.5. sampleCount must not be 0.
            gainStep[lane] = (targetGain[lane] - gain[lane]) / static_cast<float>(sampleCount);
        } else {
            targetGain[lane] = 0.0f;
            // The gain itself stays put, so quiet() tests it and not the target.
            gainStep[lane] = 0.0f;
        }
    }
}

void Vca::process(int32_t sampleCount, int32_t) {
    control(sampleCount);
    Lanes4 gainL = Lanes4::load(gain), gainH = Lanes4::load(gain + 4);
    const float* in = audioIn->data;
    float* out = audioOut.data;
    for (int32_t frame = 0; frame < sampleCount; ++frame) {
        step(Lanes4::load(in + 8 * frame), gainL, 0).store(out + 8 * frame);
        step(Lanes4::load(in + 8 * frame + 4), gainH, 4).store(out + 8 * frame + 4);
    }
    gainL.store(gain);
    gainH.store(gain + 4);
}
