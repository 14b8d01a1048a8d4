// The voice filter: a four-pole resonant ladder of one-pole sections with global feedback and a
// cubic saturator on the last section, low-, band- or high-pass, on all eight lanes at once. The
// cutoff tracks the played note; coefficients move at control ticks, the audio runs per sample.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/Module.h"

class PluginBase;

class Vcf final : public Module {
public:
    enum Mode : int32_t { kHighPass = 0, kBandPass = 1, kLowPass = 2 };

    // Coefficients and states per lane, each quantity two aligned 4-wide vectors.
    struct alignas(16) Block {
        float a0[kLanes], a1[kLanes], k[kLanes], feedback[kLanes];  // section coefficients
        float y1[kLanes], y2[kLanes], y3[kLanes], y4[kLanes];      // section outputs
        float xPrev[kLanes];                                        // previous first-section input
    };

    explicit Vcf(PluginBase* owner);
    ~Vcf();
    Vcf(const Vcf&) = delete;
    Vcf& operator=(const Vcf&) = delete;

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;
    // A sub-block while no lane is active, without filtering: only a mode change takes effect.
    // The lanes' states stay where the last rendered sub-block left them.
    void idle(int32_t controlTick);

    // Written by the parameter hook (any thread), read once per process call.
    std::atomic<float> lfoDepth{0};  // cutoff depth of lfoModIn, pitch units
    std::atomic<float> egDepth{0};   // cutoff depth of egModIn, pitch units, signed
    Block* block;                    // owned; audio thread only
    std::atomic<int32_t> mode{kLowPass};  // the selected mode
    int32_t blockMode = kLowPass;    // the mode the block's contents belong to (audio thread)
    PluginBase* owner;
    SignalBuffer audioOut;

    const SignalBuffer* audioIn = &nullAudio;
    const float* pitchIn = nullControl;   // lane pitch, pitch units
    const float* lfoModIn = nullControl;  // faded LFO
    const float* egModIn = nullControl;   // envelope modulation
    const ParamValue* lfo1Vcf1Mod = &nullParam;
    const ParamValue* eg1Vcf1Mod = &nullParam;
    const ParamValue* vcf1Cutoff = &constHalf;  // 0.5 puts the cutoff on the note
    const ParamValue* vcf1Resonance = &nullParam;
    const ParamValue* vcf1FilterType = &nullParam;

private:
    void updateCoefficients(int32_t currentMode);
    int32_t takeMode();
};
