/*
 * Decides per sub-block whether the voices are rendered or rest, and picks the frame loop that
 * fits the processor and the current settings. While resting, the modules' idle methods run
 * instead, and the echo is still rendered as long as it holds sound. Any active lane or audible
 * gain brings rendering back at once.
 */
#include "engine/VoiceChain.h"

#include <algorithm>

#include "engine/DelayChorus.h"
#include "engine/LaneVector.h"
#include "engine/Osc.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"
#include "engine/VoiceChainFrames.h"
#include "framework/KeyControl.h"

VoiceChain::VoiceChain(KeyControl& keys, Osc& osc, Vcf& vcf, Vca& vca, DelayChorus& delayChorus)
    : eightWide(avx2Available()), keys(keys), osc(osc), vcf(vcf), vca(vca), delayChorus(delayChorus) {}

bool VoiceChain::avx2Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// No lane active and every gain below -180 dB: the voices add nothing above that to the sum.
bool VoiceChain::voicesSilent() const {
    // An active lane counts as sounding even while its gain is still 0, so a starting note is
    // never skipped.
    return std::none_of(std::begin(keys.voiceActive), std::end(keys.voiceActive), [](int32_t a) { return a != 0; }) &&
           vca.quiet();
}

void VoiceChain::process(int32_t sampleCount, int32_t controlTick) {
    const bool silent = voicesSilent();
    // With 64-frame sub-blocks, 256 silent ones are still rendered (16384 / 64) and the next one
    // rests.
    if (!silent || silentFrames < kHoldOffFrames) {
        silentFrames = silent ? std::min(silentFrames + sampleCount, kHoldOffFrames) : 0;
        render(sampleCount, controlTick);
        return;
    }
    osc.idle(sampleCount, controlTick);
    vcf.idle(controlTick);
    vca.idle();
    // An echo still ringing plays on from silence; otherwise the whole stage rests too.
    if (delayChorus.holdsSound()) delayChorus.render(nullAudio.data, sampleCount);
    else delayChorus.idle(sampleCount);
}

void VoiceChain::render(int32_t sampleCount, int32_t controlTick) {
    osc.control(controlTick);
    const bool noise = osc.noiseForm();
    // The frame loop reads the Rnd samples from audioOut, so the whole sub-block must be there
    // before it starts.
    if (noise) osc.renderNoise(sampleCount);
    const bool cubic = Osc::cubic(osc.shape());
    const bool bandPass = vcf.control(controlTick) == Vcf::kBandPass;
    vca.control(sampleCount);
    if (eightWide) renderEightWide(sampleCount, noise, cubic, bandPass);
    else renderVoices<Lanes4>(osc, vcf, vca, delayChorus, sampleCount, noise, cubic, bandPass);
}
