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
    // A sub-block while no lane is active: the gains hold, nothing is rendered.
    void idle();
    // True when every lane's gain is below -180 dB.
    bool quiet() const;

    alignas(16) float gain[kLanes] = {};        // current gain per lane
    alignas(16) float targetGain[kLanes] = {};  // gain reached at the end of the sub-block
    PluginBase* owner;
    SignalBuffer audioOut;

    const SignalBuffer* audioIn = &nullAudio;
    const float* levelIn = nullControl;  // amplitude envelope level
    const float* lfoIn = nullControl;    // faded LFO, the tremolo signal
    const ParamValue* lfo1Vca1Mod = &nullParam;  // tremolo depth
};
