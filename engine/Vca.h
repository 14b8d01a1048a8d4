// The amplifier: multiplies each voice by its envelope level and the LFO tremolo, ramping the gain
// linearly across the sub-block so that control-rate steps do not click.
#pragma once

#include <cstdint>

#include "framework/Module.h"

class PluginBase;

class Vca final : public Module {
public:
    explicit Vca(PluginBase* owner);

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;
    // The parts of process, for a driver that runs the voice modules frame by frame: the
    // sub-block's targets and per-frame steps, and one frame of the lanes from h in a vector V of
    // lanes (LaneVector.h), their gains held in a register.
    void control(int32_t sampleCount);
    template <class V>
    [[gnu::always_inline]] V step(V in, V& laneGain, int32_t h) const {
        const V out = in * laneGain;
        laneGain = laneGain + V::load(gainStep + h);
        return out;
    }
    // A sub-block while no lane is active: the gains hold, nothing is rendered.
    void idle();
    // True when every lane's gain is below -180 dB.
    bool quiet() const;

    alignas(16) float gain[kLanes] = {};        // current gain per lane
    alignas(16) float targetGain[kLanes] = {};  // gain reached at the end of the sub-block
    alignas(16) float gainStep[kLanes] = {};    // gain change per frame in this sub-block
    PluginBase* owner;
    SignalBuffer audioOut;

    const SignalBuffer* audioIn = &nullAudio;
    const float* levelIn = nullControl;  // amplitude envelope level
    const float* lfoIn = nullControl;    // faded LFO, the tremolo signal
    const ParamValue* lfo1Vca1Mod = &nullParam;  // tremolo depth
};
