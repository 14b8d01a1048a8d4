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

    // The parts of process, for a driver that runs the voice modules frame by frame: the
    // sub-block's mode and coefficients (returns the mode), and one frame of the lanes from h in a
    // vector V of lanes (LaneVector.h), their states held in registers.
    int32_t control(int32_t controlTick);
    template <class V>
    struct Ladder {
        V xPrev, y1, y2, y3, y4;  // previous first-section input, section outputs
    };
    template <class V>
    Ladder<V> loadLadder(int32_t h) const;
    template <class V>
    void storeLadder(const Ladder<V>& s, int32_t h);
    template <bool kBandPass, class V>
    [[gnu::always_inline]] V step(Ladder<V>& s, V x, int32_t h) const;

    // Written by the parameter hook (any thread), read once per process call.
    std::atomic<float> lfoDepth{0};  // cutoff depth of lfoModIn, pitch units
    std::atomic<float> egDepth{0};   // cutoff depth of egModIn, pitch units, signed
    // The parameters the two depths were taken from.
    DerivedFrom lfoAmountFrom, egAmountFrom;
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
};

template <class V>
Vcf::Ladder<V> Vcf::loadLadder(int32_t h) const {
    const Block& b = *block;
    return {V::load(b.xPrev + h), V::load(b.y1 + h), V::load(b.y2 + h), V::load(b.y3 + h), V::load(b.y4 + h)};
}

template <class V>
void Vcf::storeLadder(const Ladder<V>& s, int32_t h) {
    Block& b = *block;
    s.xPrev.store(b.xPrev + h);
    s.y1.store(b.y1 + h);
    s.y2.store(b.y2 + h);
    s.y3.store(b.y3 + h);
    s.y4.store(b.y4 + h);
}

// One frame: the recursion, then the mode's output, 3 * (y3' - y4') in band-pass and y4'
// otherwise, clamped to +-1. The coefficients are read from the block at each use, loads off the
// recursion's path, which leaves the registers to the states.
template <bool kBandPass, class V>
inline V Vcf::step(Ladder<V>& s, V x, int32_t h) const {
    const Block& b = *block;
    const V a0 = V::load(b.a0 + h), a1 = V::load(b.a1 + h), k = V::load(b.k + h);
    auto section = [&](V in, V inPrev, V y) { return (a0 * in + a1 * inPrev) - k * y; };
    // v - 0.14815 v^3 on v clamped to +-1.5; (0.14815 v) and (v v) are independent, which keeps
    // the cube two multiplies deep on the recursion.
    auto saturate = [](V v) {
        v = min(max(v, V(-1.5f)), V(1.5f));
        return v - (V(0.14815f) * v) * (v * v);
    };
    const V u = x - V::load(b.feedback + h) * s.y4;
    const V n1 = section(u, s.xPrev, s.y1);
    const V n2 = section(n1, s.y1, s.y2);
    const V n3 = section(n2, s.y2, s.y3);
    const V n4 = saturate(section(n3, s.y3, s.y4));
    s = Ladder<V>{u, n1, n2, n3, n4};
    V o = n4;
    if constexpr (kBandPass) o = V(3.0f) * (n3 - n4);
    return min(max(o, V(-1.0f)), V(1.0f));
}
