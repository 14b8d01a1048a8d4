// The whole instrument, played through its host interface and measured.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Rig.h"
#include "engine/DelayChorus.h"
#include "engine/Envelopes.h"
#include "engine/Lfo.h"
#include "engine/Osc.h"
#include "framework/OutputMixer.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"

using rig::Instrument;

TEST(Instrument, RunsTheSevenModulesInProcessingOrder) {
    Instrument synth;
    OutputMixer& mixer = synth->getOutputMixer();
    ASSERT_EQ(mixer.moduleCount(), 7);
    const Module* expected[] = {synth->osc1, synth->vcf1, synth->vca1, synth->delayChorus,
                                synth->eg1,  synth->lfo1, synth->egAD};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(mixer.moduleAt(i), expected[i]) << i;
    EXPECT_EQ(mixer.finalIn, &synth->delayChorus->stereoOut);
}

struct PitchCase {
    float rate;
    float tune;
    int bend;  // 14-bit pitch-bend value, 8192 = centre
    double hz;
};

class Pitch : public testing::TestWithParam<PitchCase> {};

// Note 69 through oscillator, filter, amplifier and echo stage, measured at the output.
TEST_P(Pitch, Note69SoundsAtItsFrequency) {
    const PitchCase c = GetParam();
    Instrument synth(c.rate);
    synth.neutral();
    synth.set("Osc1Tune", c.tune);
    synth.midi(0xE0, c.bend & 0x7F, c.bend >> 7);
    synth.noteOn(69);
    const auto out = synth.render(static_cast<int32_t>(c.rate));  // one second
    const size_t settled = static_cast<size_t>(c.rate / 10);
    EXPECT_NEAR(rig::zeroCrossingHz(out.left, c.rate, settled), c.hz, c.hz * 2e-4);
    EXPECT_EQ(out.left, out.right);  // centred, no chorus: mono
    EXPECT_GT(rig::rms(out.left, settled), 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pitch,
    testing::Values(PitchCase{44100, 0.5f, 8192, 440.0}, PitchCase{48000, 0.5f, 8192, 440.0},
                    PitchCase{96000, 0.5f, 8192, 440.0},
                    PitchCase{44100, 0.0f, 8192, 110.0},                       // two octaves down
                    PitchCase{44100, 1.0f, 8192, 1760.0},                      // two octaves up
                    PitchCase{44100, 0.5f, 0, 440.0 * std::pow(2.0, -0.5)},    // -6 semitones
                    PitchCase{44100, 0.5f, 16383, 440.0 * std::pow(2.0, 0.5 * 8191.0 / 8192.0)}),
    // A readable, stable name: rate, tune and bend, e.g. "Rate44100Tune050Bend8192".
    [](const testing::TestParamInfo<PitchCase>& info) {
        const PitchCase& c = info.param;
        return "Rate" + std::to_string(static_cast<int>(c.rate)) + "Tune" +
               std::to_string(static_cast<int>(c.tune * 100)) + "Bend" + std::to_string(c.bend);
    });

TEST(Instrument, EightVoicesSoundAndANinthHeldKeyIsIgnored) {
    Instrument synth;
    synth.neutral();
    synth.set("Volume", 0.1f);
    const int notes[9] = {48, 52, 55, 59, 62, 65, 69, 72, 76};
    for (int n : notes) synth.noteOn(n, 100);
    const auto out = synth.render(44100);
    for (int lane = 0; lane < kLanes; ++lane) EXPECT_EQ(synth.keys().voiceActive[lane], 1);
    auto hz = [](int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); };
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(rig::binAmplitude(out.left, hz(notes[i]), 44100, 4410, 39690), 0.05) << notes[i];
    EXPECT_LT(rig::binAmplitude(out.left, hz(notes[8]), 44100, 4410, 39690), 0.005);
    for (int lane = 0; lane < kLanes; ++lane) EXPECT_NE(synth.keys().note[lane], 76);
}

// The release runs down to the floor, which frees the voice; the lane then stays silent.
TEST(Instrument, ReleasedNoteFreesItsVoice) {
    Instrument synth;
    synth.neutral();
    synth.set("Eg1Release", 0.0f);
    synth.noteOn(60);
    synth.render(4410);
    ASSERT_EQ(synth.keys().voiceActive[7], 1);
    synth.noteOff(60);
    const auto out = synth.render(55125);  // 501 ticks to the floor from full level: about 1 s
    EXPECT_EQ(synth.keys().voiceActive[7], 0);
    EXPECT_EQ(synth->eg1->levelOut[7], 0.0f);
    EXPECT_LT(rig::peak(std::vector<float>(out.left.end() - 1000, out.left.end())), 1e-6f);
}

// Chorus depth turns a mono voice into two different channels of the same loudness.
TEST(Instrument, ChorusWidensTheImage) {
    for (float depth : {0.0f, 1.0f}) {
        Instrument synth;
        synth.neutral();
        synth.set("Osc1Form", 1.0f);  // saw: rich enough for the taps to differ
        synth.set("ChorusDepth", depth);
        synth.noteOn(57);
        const auto out = synth.render(44100);
        double diff = 0;
        for (size_t i = 4410; i < out.left.size(); ++i) diff += std::fabs(out.left[i] - out.right[i]);
        diff /= static_cast<double>(out.left.size() - 4410);
        if (depth == 0.0f) {
            EXPECT_EQ(diff, 0.0);
        } else {
            EXPECT_GT(diff, 0.05 * rig::rms(out.left, 4410));
            EXPECT_NEAR(rig::rms(out.left, 4410), rig::rms(out.right, 4410), 0.1 * rig::rms(out.left, 4410));
        }
    }
}
