#include "engine/Osc.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

#include "engine/LaneVector.h"
#include "framework/ExpTables.h"
#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

Osc::Osc(PluginBase* owner) : voiceState(new VoiceState), owner(owner) { owner->getOutputMixer().addModule(this); }

Osc::~Osc() { delete voiceState; }

void Osc::parameterChanged(int32_t, float) {
    // In pitch units per unit of signal: up to 0.1, twelve semitones.
    const float lfoAmount = paramValue(lfo1Osc1FreqMod), egAmount = paramValue(eg1Osc1FreqMod);
    if (lfoAmountFrom.moved(lfoAmount)) lfoFreqDepth.store(modDepth(lfoAmount, 0.001f), std::memory_order_relaxed);
    if (egAmountFrom.moved(egAmount)) egFreqDepth.store(bipolarModDepth(egAmount, 0.001f), std::memory_order_relaxed);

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
        const float x = clampUnit(egFreqIn[lane] * egDepth + lfoFreqIn[lane] * lfoDepth + transpose + pitchIn[lane]);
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
    // p stays below 300 (phase < 1, inc at most 8192 Hz / 8000 Hz, at most 256 frames): truncation
    // leaves its whole cycles.
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        const double p = v.phase[lane] + static_cast<double>(sampleCount) * v.inc[lane];
        const float wrapped = static_cast<float>(p - static_cast<double>(static_cast<int32_t>(p)));
        v.phase[lane] = wrapped < 1.0f ? wrapped : 0.0f;
    }
}

void Osc::control(int32_t controlTick) {
    if (controlTick) updateControl();
}

Osc::Shape Osc::shape() const {
    return {shapeA.load(std::memory_order_relaxed), shapeB.load(std::memory_order_relaxed),
            shapeC.load(std::memory_order_relaxed), shapeD.load(std::memory_order_relaxed)};
}

// Rnd: sample-and-hold noise, a new value four times per cycle; silent lanes output 0.
void Osc::renderNoise(int32_t sampleCount) {
    VoiceState& v = *voiceState;
    float* out = audioOut.data;
    const int32_t* active = owner->getKeyControl().voiceActive;
    Random& random = owner->getRandom();
    for (int32_t frame = 0; frame < sampleCount; ++frame) {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            if (active[lane]) {
                v.phase[lane] += v.inc[lane];
                if (v.phase[lane] >= 0.25f) {
                    v.phase[lane] -= 0.25f;
                    v.hold[lane] = random.nextBipolar();
                }
            } else {
                v.hold[lane] = 0.0f;
            }
            out[8 * frame + lane] = v.hold[lane];
        }
    }
}

void Osc::process(int32_t sampleCount, int32_t controlTick) {
    control(controlTick);
    if (noiseForm()) {
        renderNoise(sampleCount);
        return;
    }
    if (sampleCount <= 0) return;  // the pipeline below starts one frame ahead
    const Shape k = shape();
    float* out = audioOut.data;
    // Both halves in the same frame loop, and each frame's position one frame ahead of its
    // waveform: the short phase recursions run ahead while the long waveform chain of one frame
    // overlaps the next one's, which the processor could not reach on its own.
    Lanes4 phaseL = Lanes4::load(voiceState->phase), phaseH = Lanes4::load(voiceState->phase + 4);
    auto run = [&](auto cubic) {
        constexpr bool kCubic = decltype(cubic)::value;
        Lanes4 aL = position(phaseL, 0), aH = position(phaseH, 4);
        for (int32_t frame = 0; frame + 1 < sampleCount; ++frame) {
            const Lanes4 nextL = position(phaseL, 0), nextH = position(phaseH, 4);
            wave<kCubic>(k, aL, 0).store(out + 8 * frame);
            wave<kCubic>(k, aH, 4).store(out + 8 * frame + 4);
            aL = nextL, aH = nextH;
        }
        wave<kCubic>(k, aL, 0).store(out + 8 * (sampleCount - 1));
        wave<kCubic>(k, aH, 4).store(out + 8 * (sampleCount - 1) + 4);
    };
    if (cubic(k)) run(std::true_type{});
    else run(std::false_type{});
    phaseL.store(voiceState->phase);
    phaseH.store(voiceState->phase + 4);
}
