// The voice oscillator: eight free-running oscillators, one per voice lane, sharing one of five
// forms (Rnd, Sin, Tri, Sqr, Saw). Pitch and pulse width move at control ticks, the waveform per
// sample. A pulse width opens a silent gap at the start of each cycle and squeezes the wave into
// the rest.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "framework/Module.h"

class PluginBase;

class Osc final : public Module {
public:
    // Per-lane state, 16-byte aligned so that each group of eight floats is two 4-wide vectors.
    struct alignas(16) VoiceState {
        float inc[kLanes] = {};            // phase increment, cycles per sample
        float rcpInc[kLanes] = {};         // 1 / inc
        float pw[kLanes] = {};             // gap width, 0..0.95 of a cycle
        float oneMinusPw[kLanes] = {};     // 1 - pw
        float rcpOneMinusPw[kLanes] = {};  // 1 / (1 - pw)
        float hold[kLanes] = {0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f};  // Rnd value
        float phase[kLanes] = {};          // cycles, 0 <= phase < 1
    };

    // The waveform coefficients of the current form.
    struct Shape {
        float a, b, c, d;
    };

    explicit Osc(PluginBase* owner);
    ~Osc();
    Osc(const Osc&) = delete;
    Osc& operator=(const Osc&) = delete;

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;
    // sampleCount frames while no lane is active, without rendering: the free-running phases
    // advance in closed form, the noise holds 0.
    void idle(int32_t sampleCount, int32_t controlTick);

    // The parts of process, for a driver that runs the voice modules frame by frame: the control
    // update; the Rnd form's whole sub-block into audioOut (a scalar loop around the shared random
    // generator); and the two stages of one frame of the other forms for the lanes from h, in a
    // vector V of lanes (LaneVector.h).
    void control(int32_t controlTick);
    bool noiseForm() const { return formIndex.load(std::memory_order_relaxed) == 0; }
    void renderNoise(int32_t sampleCount);
    Shape shape() const;
    // False for shapeD = +0 (Tri, Sqr, Saw), whose waveform skips the cubic term (wave).
    static bool cubic(const Shape& k) { return !(k.d == 0.0f && !std::signbit(k.d)); }
    // Inlined into the frame loops, whose registers they share.
    template <class V>
    [[gnu::always_inline]] V position(V& phase, int32_t h) const;
    template <bool kCubic, class V>
    [[gnu::always_inline]] V wave(const Shape& shape, V a, int32_t h) const;

    // Written by the parameter hook (any thread), read once per process call.
    std::atomic<int32_t> formIndex{0};    // 0 Rnd, 1 Sin, 2 Tri, 3 Sqr, 4 Saw
    std::atomic<float> lfoFreqDepth{0};   // pitch units per unit of lfoFreqIn
    std::atomic<float> egFreqDepth{0};    // pitch units per unit of egFreqIn, signed
    std::atomic<float> shapeA{0}, shapeB{0}, shapeC{0}, shapeD{0};  // waveform coefficients
    // The parameters the two depths were taken from.
    DerivedFrom lfoAmountFrom, egAmountFrom;

    VoiceState* voiceState;  // owned
    PluginBase* owner;
    SignalBuffer audioOut;   // eight-lane audio for the filter

    const float* pitchIn = nullControl;    // lane pitch, pitch units
    const float* lfoFreqIn = nullControl;  // faded LFO for frequency modulation
    const float* egFreqIn = nullControl;   // envelope signal for frequency modulation
    const float* lfoPwIn = nullControl;    // faded LFO for width modulation
    const ParamValue* lfo1Osc1FreqMod = &nullParam;
    const ParamValue* eg1Osc1FreqMod = &nullParam;  // bipolar around 0.5
    const ParamValue* lfo1Osc1PWMod = &nullParam;
    const ParamValue* osc1Form = &nullParam;
    const ParamValue* osc1Tune = &nullParam;   // 0.5 = no transposition, +-24 semitones at the ends
    const ParamValue* osc1PW = &nullParam;     // width of the silent gap

private:
    void updateControl();
};

// Stage 1 of a frame: the phase moves on, and a is 0 through the gap, then 0..1 over the rest of
// the cycle.
template <class V>
inline V Osc::position(V& phase, int32_t h) const {
    const V one(1.0f);
    phase = phase + V::load(voiceState->inc + h);
    phase = phase - ((phase >= one) & one);
    return max(phase - V::load(voiceState->pw + h), V(0.0f)) * V::load(voiceState->rcpOneMinusPw + h);
}

// Stage 2: the waveform at a. kCubic: the sine's cubic term; with shapeD = +0 (Tri, Sqr, Saw),
// s - shapeD * s^3 is s + 0, since |s| is at most 25000 the product is a zero of the sign of s, and
// only -0 turns into +0.
template <bool kCubic, class V>
inline V Osc::wave(const Shape& k, V a, int32_t h) const {
    const V one(1.0f), half(0.5f);
    // u: a triangle (or, for the saw, a ramp) over a, centred on 0.
    const V u = min(V(k.b) - a, max(V(k.a) - a, a)) - half;
    V s = u * V(k.c);
    if constexpr (kCubic) s = s - V(k.d) * ((s * s) * s);
    else s = s + V(0.0f);
    s = min(max(s, V(-1.0f)), one);
    // Edge softener: falls to 0 within one increment of a = 0, 0.5 and 1.
    const V m = min(one - a, a);
    const V q = min(m, half - m);
    const V g =
        min(q * V::load(voiceState->oneMinusPw + h), V::load(voiceState->inc + h)) * V::load(voiceState->rcpInc + h);
    return s * g;
}
