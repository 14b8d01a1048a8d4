// The audio path of the voices: oscillator, filter, amplifier and the echo/chorus stage, run as
// one chain, frame by frame: each frame goes through all four before the next one starts, with all
// eight lanes in one AVX2 register where the processor has it and in two SSE registers where not
// (the same samples either way). While nothing can sound it stays dormant: the output is exact
// zeros and only the free-running state moves on, so a silent instance costs next to nothing and
// a host can see its digital silence.
#pragma once

#include <cstdint>

#include "framework/OutputMixer.h"

class DelayChorus;
class KeyControl;
class Osc;
class Vca;
class Vcf;

class VoiceChain final : public ModuleChain {
public:
    VoiceChain(KeyControl& keys, Osc& osc, Vcf& vcf, Vca& vca, DelayChorus& delayChorus);

    void process(int32_t sampleCount, int32_t controlTick) override;

    // Silent voices render normally for this long before the voice modules rest, so that a
    // short pause between notes leaves every phase and filter state exactly as rendering would.
    static constexpr int32_t kHoldOffFrames = 16384;

    int32_t silentFrames = 0;  // frames rendered since the voices fell silent, up to kHoldOffFrames
    bool eightWide;            // the AVX2 loop; starts as the processor allows, tests may turn it off

    // True when this processor and its operating system run AVX2 code.
    static bool avx2Available();

private:
    bool voicesSilent() const;
    void render(int32_t sampleCount, int32_t controlTick);
    void renderEightWide(int32_t sampleCount, bool noise, bool cubic, bool bandPass);  // VoiceChainAvx2.cpp

    KeyControl& keys;
    Osc& osc;
    Vcf& vcf;
    Vca& vca;
    DelayChorus& delayChorus;
};
