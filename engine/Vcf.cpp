#include "engine/Vcf.h"

#include <cstring>
#include <type_traits>

#include "engine/LaneVector.h"
#include "framework/ExpTables.h"
#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

Vcf::Vcf(PluginBase* owner) : block(new Block{}), owner(owner) { owner->getOutputMixer().addModule(this); }

Vcf::~Vcf() { delete block; }

void Vcf::parameterChanged(int32_t, float) {
    // In units of ten octaves of cutoff per unit of signal: up to 1.
    const float lfoAmount = paramValue(lfo1Vcf1Mod), egAmount = paramValue(eg1Vcf1Mod);
    if (lfoAmountFrom.moved(lfoAmount)) lfoDepth.store(modDepth(lfoAmount, 0.01f), std::memory_order_relaxed);
    if (egAmountFrom.moved(egAmount)) egDepth.store(bipolarModDepth(egAmount, 0.01f), std::memory_order_relaxed);

    // The block is cleared by the audio thread when it sees the new mode (process).
    mode.store(2 - static_cast<int32_t>(2.0f * paramValue(vcf1FilterType) + 0.5f), std::memory_order_relaxed);
}

void Vcf::updateCoefficients(int32_t currentMode) {
    Block& b = *block;
    const int32_t* active = owner->getKeyControl().voiceActive;
    const float cutoff = paramValue(vcf1Cutoff), resonance = paramValue(vcf1Resonance);
    const float eg = egDepth.load(std::memory_order_relaxed), lfo = lfoDepth.load(std::memory_order_relaxed);
    const float rate = static_cast<float>(sampleRate);
    const bool highPass = currentMode == kHighPass;
    // Three passes over the lanes, each a short chain per lane, so that the processor works on
    // several lanes at once instead of waiting out one long chain (two table lookups, a division
    // and the double arithmetic) lane after lane.
    float w[kLanes];       // cutoff / sample rate
    double sLane[kLanes];  // resonance exponent
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        const float x = clampUnit(cutoff - 0.5f + pitchIn[lane] + egModIn[lane] * eg + lfoModIn[lane] * lfo);
        const float fc = ExpTables::pow2(10.0f * x + 3.0f);
        w[lane] = fc / rate;
    }
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        const double f = highPass ? w[lane] / 2.0 : 2.0 * w[lane];
        // The pole coefficient p rises from 0 at f = 0 to 1 at f = 1 (k from -1 to 1); the
        // resonance gain e^s falls with it from 4 (e^1.386249) to 1.
        const double k = 3.6 * f - 1.6 * f * f - 1.0;
        const double p = (k + 1.0) / 2.0;
        sLane[lane] = (1.0 - p) * 1.386249;
        b.k[lane] = static_cast<float>(k);
        b.a0[lane] = highPass ? 0.9f : static_cast<float>(p);
        b.a1[lane] = highPass ? -0.9f : static_cast<float>(p);
    }
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (!active[lane]) continue;
        const double s = sLane[lane];
        double feedback = 0.0;
        if (s >= 0.0) {
            const double e = ExpTables::powE(static_cast<float>(s));
            feedback = highPass ? -0.4 * e * resonance : e * resonance;
        }
        b.feedback[lane] = static_cast<float>(feedback);
    }
}

int32_t Vcf::control(int32_t controlTick) {
    const int32_t currentMode = mode.load(std::memory_order_relaxed);
    if (currentMode != blockMode) {
        // A new mode starts from silence: coefficients and states all zero until the next tick.
        std::memset(block, 0, sizeof(Block));
        blockMode = currentMode;
    }
    if (controlTick) updateCoefficients(currentMode);
    return currentMode;
}

void Vcf::idle(int32_t controlTick) { control(controlTick); }

void Vcf::process(int32_t sampleCount, int32_t controlTick) {
    const int32_t currentMode = control(controlTick);
    Ladder<Lanes4> low = loadLadder<Lanes4>(0), high = loadLadder<Lanes4>(4);
    const float* in = audioIn->data;
    float* out = audioOut.data;
    // The two halves' recursions are independent. With one half's whole frame and then the
    // other's, the processor runs them side by side at the latency of one; interleaved section by
    // section they compete for the multipliers at the same moments and the loop is an eighth slower.
    auto run = [&](auto bandPass) {
        constexpr bool kBandPass = decltype(bandPass)::value;
        for (int32_t frame = 0; frame < sampleCount; ++frame) {
            step<kBandPass>(low, Lanes4::load(in + 8 * frame), 0).store(out + 8 * frame);
            step<kBandPass>(high, Lanes4::load(in + 8 * frame + 4), 4).store(out + 8 * frame + 4);
        }
    };
    if (currentMode == kBandPass) run(std::true_type{});
    else run(std::false_type{});
    storeLadder(low, 0);
    storeLadder(high, 4);
}
