// The voice chain's frame loop, written once for a vector of lanes V (LaneVector.h): per frame the
// oscillator (its phase one frame ahead), the filter, the amplifier, the lane sum and the
// echo/chorus, with every state in registers for the sub-block. Included by the translation unit
// of each vector width.
#pragma once

#include "engine/DelayChorus.h"
#include "engine/Osc.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"
#include "engine/VoiceChain.h"

// kNoise: the oscillator's Rnd form, rendered ahead into its buffer; kCubic: the sine's cubic term;
// kBandPass: the filter's band-pass output.
template <class V, bool kNoise, bool kCubic, bool kBandPass>
void renderVoiceFrames(Osc& osc, Vcf& vcf, Vca& vca, DelayChorus& delayChorus, int32_t sampleCount) {
    constexpr int32_t kGroups = kLanes / V::kWidth;
    const Osc::Shape shape = osc.shape();
    V phase[kGroups], a[kGroups], gain[kGroups];
    Vcf::Ladder<V> ladder[kGroups];
    for (int32_t g = 0; g < kGroups; ++g) {
        const int32_t h = g * V::kWidth;
        ladder[g] = vcf.template loadLadder<V>(h);
        gain[g] = V::load(vca.gain + h);
        if constexpr (!kNoise) {
            phase[g] = V::load(osc.voiceState->phase + h);
            a[g] = osc.position(phase[g], h);
        }
    }
    // A copy whose address never leaves this function, so that no store into the rings can alias
    // it and the compiler keeps it in registers.
    const DelayChorus::Registers first = delayChorus.begin();
    DelayChorus::Registers r = first;
    const float* noise = osc.audioOut.data;
    float* out = delayChorus.stereoOut.data;
    for (int32_t frame = 0; frame < sampleCount; ++frame) {
        V voice[kGroups];
        for (int32_t g = 0; g < kGroups; ++g) {
            const int32_t h = g * V::kWidth;
            V source;
            if constexpr (kNoise) {
                source = V::load(noise + 8 * frame + h);
            } else {
                source = osc.template wave<kCubic>(shape, a[g], h);
                if (frame + 1 < sampleCount) a[g] = osc.position(phase[g], h);
            }
            voice[g] = vca.step(vcf.template step<kBandPass>(ladder[g], source, h), gain[g], h);
        }
        delayChorus.step(r, voice, out + 2 * frame);
    }
    for (int32_t g = 0; g < kGroups; ++g) {
        const int32_t h = g * V::kWidth;
        vcf.storeLadder(ladder[g], h);
        gain[g].store(vca.gain + h);
        if constexpr (!kNoise) phase[g].store(osc.voiceState->phase + h);
    }
    delayChorus.end(DelayChorus::Registers(r), sampleCount);
}

// The instance of the loop for the sub-block's form and mode.
template <class V>
void renderVoices(Osc& osc, Vcf& vcf, Vca& vca, DelayChorus& delayChorus, int32_t sampleCount, bool noise, bool cubic,
                  bool bandPass) {
    using Loop = void (*)(Osc&, Vcf&, Vca&, DelayChorus&, int32_t);
    static constexpr Loop loops[2][2][2] = {
        {{renderVoiceFrames<V, false, false, false>, renderVoiceFrames<V, false, false, true>},
         {renderVoiceFrames<V, false, true, false>, renderVoiceFrames<V, false, true, true>}},
        {{renderVoiceFrames<V, true, false, false>, renderVoiceFrames<V, true, false, true>},
         {renderVoiceFrames<V, true, false, false>, renderVoiceFrames<V, true, false, true>}}};
    loops[noise][cubic][bandPass](osc, vcf, vca, delayChorus, sampleCount);
}
