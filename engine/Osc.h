// The voice oscillator: eight free-running oscillators, one per voice lane, sharing one of five
// forms (Rnd, Sin, Tri, Sqr, Saw). Pitch and pulse width move at control ticks, the waveform per
// sample. A pulse width opens a silent gap at the start of each cycle and squeezes the wave into
// the rest.
#pragma once

#include <atomic>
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

    explicit Osc(PluginBase* owner);
    ~Osc();
    Osc(const Osc&) = delete;
    Osc& operator=(const Osc&) = delete;

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;
    // sampleCount frames while no lane is active, without rendering: the free-running phases
    // advance in closed form, the noise holds 0.
    void idle(int32_t sampleCount, int32_t controlTick);

    // Written by the parameter hook (any thread), read once per process call.
    std::atomic<int32_t> formIndex{0};    // 0 Rnd, 1 Sin, 2 Tri, 3 Sqr, 4 Saw
    std::atomic<float> lfoFreqDepth{0};   // pitch units per unit of lfoFreqIn
    std::atomic<float> egFreqDepth{0};    // pitch units per unit of egFreqIn, signed
    std::atomic<float> shapeA{0}, shapeB{0}, shapeC{0}, shapeD{0};  // waveform coefficients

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
