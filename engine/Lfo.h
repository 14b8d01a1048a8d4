// The instrument's one LFO: one value per control tick, shared by all voices (EgAD fades it per
// voice). Six forms; a free rate or one of ten note divisions of the host's tempo, which it
// follows tick by tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/Module.h"

class PluginBase;

class Lfo final : public Module {
public:
    explicit Lfo(PluginBase* owner);

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;

    float phase = 0;                      // position in the cycle, cycles
    // Written by the parameter hook (any thread), read once per tick.
    std::atomic<float> increment{0};      // free rate: phase advance per tick, cycles
    std::atomic<float> cyclesPerBeat{0};  // synced rate: cycles per beat of the host's tempo
    std::atomic<int32_t> form{0};         // 0 Rnd, 1 Sin, 2 Tri, 3 Sqr, 4 Ramp, 5 Saw
    std::atomic<int32_t> synced{0};       // 1 while locked to the host tempo
    std::atomic<float> shapeA{0}, shapeB{0}, gain{0}, cubic{0};  // shaping constants of the form
    DerivedFrom freqFrom;
    float heldValue = 0;                  // value the Rnd form holds
    float lastSongPos;                    // host song position at the previous synced tick, quarter notes
    float out[kLanes] = {};               // output: the LFO value in every lane
    PluginBase* owner;

    const ParamValue* lfo1Freq = &nullParam;
    const ParamValue* lfo1Form = &nullParam;
    const ParamValue* lfo1Sync = &nullParam;
};
