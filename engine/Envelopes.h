// The two per-voice envelopes, stepped once per control tick:
// Eg, the ADSR amplitude envelope (its level also frees a voice once it reaches 0), and
// EgAD, the attack/decay envelope that fades the LFO in and out for each voice.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/Module.h"

class PluginBase;

// Envelope stages, per lane.
enum EnvelopeStage : int32_t { kReleased = 0, kAttack = 1, kDecay = 2 };

class Eg final : public Module {
public:
    explicit Eg(PluginBase* owner);

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;

    // Written by the parameter hook (any thread), read once per tick.
    std::atomic<float> attackStep{1};     // 1 / attackTicks
    std::atomic<float> decayFactor{0};    // fraction of the distance to sustainLevel covered per tick
    std::atomic<float> sustainLevel{0};   // Eg1Sustain as the hook saw it: the decay target
    std::atomic<float> releaseFactor{0};  // level multiplier per tick while the gate is 0
    std::atomic<int32_t> attackTicks{1};  // attack length in ticks, 1..1024
    DerivedFrom attackFrom, decayFrom, releaseFrom;

    int32_t tickCount[kLanes] = {};  // ticks spent in the attack
    int32_t stage[kLanes] = {};      // EnvelopeStage
    float levelOut[kLanes] = {};     // output: envelope level
    float modOut[kLanes] = {};       // output: level minus the current Eg1Sustain
    PluginBase* owner;

    const float* gateIn = nullControl;  // velocity / 127 while held, else 0
    const ParamValue* eg1Attack = &nullParam;
    const ParamValue* eg1Decay = &nullParam;
    const ParamValue* eg1Sustain = &nullParam;
    const ParamValue* eg1Release = &nullParam;
};

class EgAD final : public Module {
public:
    explicit EgAD(PluginBase* owner);

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;

    float level[kLanes] = {};  // envelope level per lane, 0..1
    // Written by the parameter hook (any thread), read once per tick.
    std::atomic<float> attackStep{1};     // 1 / attackTicks
    std::atomic<float> decayFactor{1};    // level multiplier per tick outside the attack
    std::atomic<int32_t> attackTicks{1};  // attack length in ticks, 1..1024
    DerivedFrom attackFrom, decayFrom;
    int32_t tickCount[kLanes] = {};  // ticks spent in the attack
    int32_t stage[kLanes] = {};      // EnvelopeStage
    float modOut[kLanes] = {};       // output: lfoIn times level
    PluginBase* owner;

    const float* lfoIn = nullControl;   // the LFO
    const float* gateIn = nullControl;  // only tested against 0
    const ParamValue* egADAttack = &nullParam;
    const ParamValue* egADDecay = &nullParam;
};
