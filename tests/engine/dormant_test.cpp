// An instance with nothing to sound goes dormant: exact zeros out, free-running state kept, and
// it wakes for the next note, a ringing echo or a changed parameter as if it had never slept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Rig.h"
#include "engine/DelayChorus.h"
#include "engine/Osc.h"
#include "engine/VoiceChain.h"

using rig::Instrument;

namespace {

// 22579 frames are 256 control ticks at 44.1 kHz: an instance that has rendered a multiple of it
// has its ticks where a fresh one has them.
constexpr int32_t kTickCycle = 22579;

bool allZero(const std::vector<float>& x, size_t from = 0) {
    return std::all_of(x.begin() + static_cast<std::ptrdiff_t>(from), x.end(), [](float v) { return v == 0.0f; });
}

bool dormant(Instrument& synth) { return synth->voiceChain->silentFrames == VoiceChain::kHoldOffFrames; }

double db(double ratio) { return 20.0 * std::log10(ratio); }

// A voice with an attack and a decay to half level, so that the envelope has a shape to compare.
void shapedVoice(Instrument& synth) {
    synth.neutral();
    synth.set("Eg1Attack", 0.5f);
    synth.set("Eg1Decay", 0.3f);
    synth.set("Eg1Sustain", 0.5f);
}

// RMS of consecutive 50 ms windows (22 cycles of 440 Hz, so the phase hardly matters).
std::vector<double> envelope(const std::vector<float>& x) {
    std::vector<double> windows;
    for (size_t from = 0; from + 2205 <= x.size(); from += 2205)
        windows.push_back(rig::rms(std::vector<float>(x.begin() + from, x.begin() + from + 2205)));
    return windows;
}

}  // namespace

TEST(Dormant, SilentInstanceWritesExactZeros) {
    Instrument synth;
    synth.neutral();
    synth.set("Osc1Form", 1.0f);  // saw, the loudest harmonics
    const auto fresh = synth.render(VoiceChain::kHoldOffFrames + 4410);
    EXPECT_TRUE(dormant(synth));
    EXPECT_TRUE(allZero(fresh.left) && allZero(fresh.right));

    synth.noteOn(60);
    synth.render(4410);
    synth.noteOff(60);
    synth.render(2 * 44100);  // the release reaches the floor and frees the voice
    const auto after = synth.render(VoiceChain::kHoldOffFrames + 4410);
    EXPECT_TRUE(dormant(synth));
    EXPECT_TRUE(allZero(after.left, VoiceChain::kHoldOffFrames) && allZero(after.right, VoiceChain::kHoldOffFrames));
}

// The note after a long sleep, beside the same note on a fresh instance: the oscillator's phase
// and the filter's state may differ, the sound may not.
TEST(Dormant, FirstNoteAfterDormancyMatchesAFreshInstance) {
    Instrument slept, fresh;
    shapedVoice(slept);
    shapedVoice(fresh);
    slept.noteOn(72);
    slept.render(kTickCycle, kTickCycle);
    slept.noteOff(72);
    for (int i = 0; i < 11; ++i) slept.render(kTickCycle, kTickCycle);
    ASSERT_TRUE(dormant(slept));

    slept.noteOn(69);
    fresh.noteOn(69);
    const auto a = slept.render(22050), b = fresh.render(22050);
    EXPECT_NEAR(rig::zeroCrossingHz(a.left, 44100, 4410), rig::zeroCrossingHz(b.left, 44100, 4410), 0.05);
    const std::vector<double> ea = envelope(a.left), eb = envelope(b.left);
    ASSERT_EQ(ea.size(), eb.size());
    EXPECT_GT(eb.back(), 0.0);
    for (size_t w = 0; w < ea.size(); ++w) EXPECT_NEAR(db(ea[w] / eb[w]), 0.0, 0.1) << "window " << w;
}

// Echoes every 1/32 note at DelayLevel 0.9: each repeat is 0.9 times the one before, down to the
// last one above -180 dB, and only then does the instance fall silent.
TEST(Dormant, EchoTailIsNeverCut) {
    Instrument synth;
    synth.neutral();
    synth.set("DelayLevel", 0.9f);
    synth.set("DelayTime", 0.0f);  // 1/32: 2756 frames at 120 beats per minute
    synth.set("Eg1Release", 0.0f);
    synth.noteOn(69);
    synth.render(1024);
    synth.noteOff(69);
    const auto out = synth.render(40 * 44100);
    const int32_t period = synth->delayChorus->delayFrames();
    auto echoPeak = [&](int32_t k) {
        const auto from = out.left.begin() + 1024 + static_cast<std::ptrdiff_t>(k) * period;
        float p = 0.0f;
        for (auto i = from; i != from + period; ++i) p = std::max(p, std::fabs(*i));
        return p;
    };
    const float first = echoPeak(4);
    int32_t k = 5;
    for (; first * std::pow(0.9f, static_cast<float>(k - 4)) > 1e-9f; ++k)
        ASSERT_NEAR(db(echoPeak(k) / echoPeak(k - 1)), db(0.9), 0.05) << "echo " << k;
    EXPECT_GT(k, 150);
    EXPECT_TRUE(dormant(synth));
    EXPECT_TRUE(allZero(std::vector<float>(out.left.end() - 4410, out.left.end())));
}

// Parameters changed while asleep are in force for the next note.
TEST(Dormant, AutomationWhileDormantIsApplied) {
    Instrument synth;
    synth.neutral();
    synth.render(VoiceChain::kHoldOffFrames + 4410);
    ASSERT_TRUE(dormant(synth));
    synth.set("Osc1Tune", 1.0f);  // two octaves up
    synth.set("Volume", 0.25f);   // half of the neutral 0.5
    synth.render(4410);
    synth.noteOn(69);
    const auto out = synth.render(22050);
    EXPECT_NEAR(rig::zeroCrossingHz(out.left, 44100, 4410), 1760.0, 1.0);
    Instrument reference;
    reference.neutral();
    reference.set("Osc1Tune", 1.0f);
    reference.noteOn(69);
    const auto loud = reference.render(22050);
    EXPECT_NEAR(db(rig::rms(out.left, 4410) / rig::rms(loud.left, 4410)), db(0.5), 0.1);
}

// A second of rest in closed form against the same second rendered frame by frame: the sweep and
// the phases end where the recursions take them, up to float rounding.
TEST(Dormant, RestAdvancesFreeRunningStateLikeRendering) {
    Instrument resting, rendering;
    for (Instrument* synth : {&resting, &rendering}) {
        synth->neutral();
        synth->noteOn(60);
        synth->render(4410);
        synth->noteOff(60);
        synth->render(2 * 44100);
    }
    for (int32_t i = 0; i < 500; ++i) {
        resting->delayChorus->idle(88);
        resting->osc1->idle(88, 0);
        rendering->delayChorus->render(nullAudio.data, 88);
        rendering->osc1->process(88, 0);
    }
    const DelayChorus &a = *resting->delayChorus, &b = *rendering->delayChorus;
    EXPECT_EQ(a.delayWrite, b.delayWrite);
    EXPECT_EQ(a.chorusWrite, b.chorusWrite);
    EXPECT_NEAR(a.chorusSin, b.chorusSin, 1e-5);
    EXPECT_NEAR(a.chorusCos, b.chorusCos, 1e-9);
    for (int32_t lane = 0; lane < kLanes; ++lane)
        EXPECT_NEAR(resting->osc1->voiceState->phase[lane], rendering->osc1->voiceState->phase[lane], 1e-3) << lane;
}
