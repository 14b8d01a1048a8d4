// The voice chain's frame loop with all eight lanes in one AVX register. This file alone is built
// for AVX2, and runs only where the processor has it (VoiceChain::process).
#include "engine/LaneVectorAvx2.h"
#include "engine/VoiceChainFrames.h"

void VoiceChain::renderEightWide(int32_t sampleCount, bool noise, bool cubic, bool bandPass) {
    renderVoices<Lanes8>(osc, vcf, vca, delayChorus, sampleCount, noise, cubic, bandPass);
}
