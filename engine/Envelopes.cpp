/*
 * Turns the 0..1 envelope parameters into per-tick coefficients and uses them to step two
 * envelopes for each active voice lane. The parameter hooks do the costly math and publish the
 * results through relaxed atomics; process loads them once per control tick, so all lanes of a
 * tick use the same numbers. Stage, tick count and level persist per lane between ticks and are
 * advanced only by process.
 */
#include "engine/Envelopes.h"

#include <cmath>

#include "framework/ExpTables.h"
#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

namespace {
constexpr float kFloor = 1e-10f;  // levels below this are 0: frees the voice, keeps denormals out

// Attack length in ticks for a 0..1 time parameter: 1 at 0, 32 at 0.5, 1024 at 1.
int32_t attackTicksFor(float t) { return static_cast<int32_t>(std::lround(ExpTables::pow2(10.0f * t))); }

// x^(1/100), the per-tick factor that covers x over 100 ticks.
float hundredthRoot(double x) { return static_cast<float>(std::pow(10.0, std::log10(x) / 100.0)); }
}  // namespace

Eg::Eg(PluginBase* owner) : owner(owner) {
    parameterChanged(0, 0.0f);
    owner->getOutputMixer().addModule(this);
}

// The arguments are ignored: each call rereads every parameter, and moved decides which roots and
// powers are computed again. The small offsets keep the logarithm's argument above 0. At Eg1Decay
// 0 the root of 0.0001 is about 0.912, so each tick covers about 0.088 of the distance.
void Eg::parameterChanged(int32_t, float) {
    const float attack = paramValue(eg1Attack), decay = paramValue(eg1Decay), release = paramValue(eg1Release);
    if (attackFrom.moved(attack)) {
        const int32_t ticks = attackTicksFor(attack);
        attackTicks.store(ticks, std::memory_order_relaxed);
        attackStep.store(1.0f / static_cast<float>(ticks), std::memory_order_relaxed);
    }
    // Decay: each tick closes this fraction of the distance to the sustain level; after 100 ticks
    // (0.2 s) 0.0001 of the distance is left at Eg1Decay 0, 0.9999 at 1.
    if (decayFrom.moved(decay))
        decayFactor.store(1.0f - hundredthRoot(0.9998 * decay + 0.0001), std::memory_order_relaxed);
    sustainLevel.store(paramValue(eg1Sustain), std::memory_order_relaxed);
    // Release: each tick scales the level; after 100 ticks 0.01 of it is left at Eg1Release 0, 0.9 at 1.
    if (releaseFrom.moved(release))
        releaseFactor.store(hundredthRoot(0.89 * release + 0.01), std::memory_order_relaxed);
}

void Eg::process(int32_t, int32_t controlTick) {
    // Without a control tick, levels and outputs hold their last values.
    if (!controlTick) return;
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float step = attackStep.load(std::memory_order_relaxed);
    const float decay = decayFactor.load(std::memory_order_relaxed);
    const float target = sustainLevel.load(std::memory_order_relaxed);
    const float release = releaseFactor.load(std::memory_order_relaxed);
    const int32_t ticks = attackTicks.load(std::memory_order_relaxed);
    const float sustain = paramValue(eg1Sustain);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        // An inactive lane is frozen, its stage and outputs included.
        if (!active[lane]) continue;
        const float gate = gateIn[lane];
        float level = levelOut[lane];
        if (gate != 0.0f) {
            // Only a released lane restarts from 0, so a gate that changes from one nonzero value
            // to another does not retrigger.
            if (stage[lane] == kReleased) {
                level = 0.0f;
                tickCount[lane] = 0;
                stage[lane] = kAttack;
            }
            if (stage[lane] == kAttack) {
                // The gate scales the slope and so the peak: gate 0.5 with 4 ticks rises 0.125,
                // 0.25, 0.375, 0.5. The last of these ticks already switches to decay, so the
                // decay step below applies to it too.
                level = level + gate * step;
                if (++tickCount[lane] >= ticks) stage[lane] = kDecay;
            }
        } else {
            level = level * release;
            // A lane still in its attack keeps that stage while its level falls.
            if (stage[lane] == kDecay) stage[lane] = kReleased;
        }
        // Also runs during release, adding to its fall while the level is above sustain. With
        // level 0.8, target 0.5 and factor 0.1 the result is 0.77. A peak at or below sustain is
        // held as it is: gate 0.4 under sustain 0.5 stays at 0.4.
        if (stage[lane] != kAttack && level > sustain) level = level + (target - level) * decay;
        if (level < kFloor) level = 0.0f;
        levelOut[lane] = level;
        // Negative below sustain: a level of 0 with sustain 0.5 gives -0.5.
        modOut[lane] = level - sustain;
    }
}

EgAD::EgAD(PluginBase* owner) : owner(owner) {
    parameterChanged(0, 0.0f);
    owner->getOutputMixer().addModule(this);
}

void EgAD::parameterChanged(int32_t, float) {
    const float attack = paramValue(egADAttack), decay = paramValue(egADDecay);
    if (attackFrom.moved(attack)) {
        const int32_t ticks = attackTicksFor(attack);
        attackTicks.store(ticks, std::memory_order_relaxed);
        attackStep.store(1.0f / static_cast<float>(ticks), std::memory_order_relaxed);
    }
    // Decay: each tick scales the level; after 100 ticks 0.01 of it is left at EgADDecay 0, all of it at 1.
    if (decayFrom.moved(decay)) decayFactor.store(hundredthRoot(0.99 * decay + 0.01), std::memory_order_relaxed);
}

// The gate only switches stages here; its size does not scale the level. The tick that sees the
// gate just arms the attack, so with 2 attack ticks the level goes 0, 0.5, 1.
void EgAD::process(int32_t, int32_t controlTick) {
    if (!controlTick) return;
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float step = attackStep.load(std::memory_order_relaxed);
    const float decay = decayFactor.load(std::memory_order_relaxed);
    const int32_t ticks = attackTicks.load(std::memory_order_relaxed);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        const bool gate = gateIn[lane] != 0.0f;
        float& l = level[lane];
        switch (stage[lane]) {
            case kReleased:
                if (gate) {
                    stage[lane] = kAttack;
                    tickCount[lane] = 0;
                    l = 0.0f;
                } else {
                    l = l * decay;
                    if (l < kFloor) l = 0.0f;
                }
                break;
            case kAttack:
                l = l + step;
                // A gate lost early starts the decay from the level reached so far.
                if (!gate) stage[lane] = kDecay;
                else if (++tickCount[lane] >= ticks) stage[lane] = kDecay;
                break;
            default:  // kDecay
                l = l * decay;
                if (l < kFloor) l = 0.0f;
                // The level decays even while the gate is held. Only a tick in this stage with the
                // gate at 0 leads back to kReleased, where a new attack can start.
                if (!gate) stage[lane] = kReleased;
                break;
        }
        // Uses the level just stepped, so the arming tick outputs 0.
        modOut[lane] = lfoIn[lane] * l;
    }
}
