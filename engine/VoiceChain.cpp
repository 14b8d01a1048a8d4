#include "engine/VoiceChain.h"

#include <algorithm>

#include "engine/DelayChorus.h"
#include "engine/Osc.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"
#include "framework/KeyControl.h"

VoiceChain::VoiceChain(KeyControl& keys, Osc& osc, Vcf& vcf, Vca& vca, DelayChorus& delayChorus)
    : keys(keys), osc(osc), vcf(vcf), vca(vca), delayChorus(delayChorus) {}

// No lane active and every gain below -180 dB: the voices add nothing above that to the sum.
bool VoiceChain::voicesSilent() const {
    return std::none_of(std::begin(keys.voiceActive), std::end(keys.voiceActive), [](int32_t a) { return a != 0; }) &&
           vca.quiet();
}

void VoiceChain::process(int32_t sampleCount, int32_t controlTick) {
    silentFrames = voicesSilent() ? silentFrames : 0;
    if (silentFrames < kHoldOffFrames) {
        silentFrames = voicesSilent() ? std::min(silentFrames + sampleCount, kHoldOffFrames) : 0;
        osc.process(sampleCount, controlTick);
        vcf.process(sampleCount, controlTick);
        vca.process(sampleCount, controlTick);
        delayChorus.process(sampleCount, controlTick);
        return;
    }
    osc.idle(sampleCount, controlTick);
    vcf.idle(controlTick);
    vca.idle();
    // An echo still ringing plays on from silence; otherwise the whole stage rests too.
    if (delayChorus.holdsSound()) delayChorus.render(nullAudio.data, sampleCount);
    else delayChorus.idle(sampleCount);
}
