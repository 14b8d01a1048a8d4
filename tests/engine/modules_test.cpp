// Each module on small fixtures: the instrument is built as usual, then one module's inputs are
// pointed at test signals and the module is run on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "Rig.h"
#include "engine/DelayChorus.h"
#include "engine/Envelopes.h"
#include "engine/Lfo.h"
#include "engine/Osc.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"

using rig::Instrument;

namespace {

// ---------------------------------------------------------------------------------------------
// Oscillator: lane 0 plays 256 Hz at 25,600 Hz, exactly 100 samples per cycle; sample i has the
// phase (i + 1) / 100.
struct OscRig {
    Instrument synth;
    // The reference is bound from synth, so synth has to stay declared above it.
    Osc& osc = *synth->osc1;
    // Pitch 0 to 1 spans ten octaves from 8 Hz, so 0.5 gives 8 * 2^5 = 256 Hz.
    float pitch[kLanes] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

    // The oscillator keeps a pointer to the rig's own pitch array, so a test can change the pitch
    // after construction by writing to the array, and a rig has to stay where it was built. The
    // 25,600 Hz rate is given to this oscillator alone; the other lanes are left inactive.
    OscRig(float form, float width) {
        synth.neutral();
        synth.set("Osc1Form", form);
        synth.set("Osc1PW", width);
        osc.pitchIn = pitch;
        osc.setSampleRate(25600);
        synth.keys().voiceActive[0] = 1;
    }
    // Renders blocks of 100 frames, so a request that is not a multiple of 100 is rounded up. The
    // lanes are interleaved, which puts frame f of a lane at 8 * f + lane. The oscillator's state
    // survives the call: a second call goes on from the phase where the first one stopped.
    std::vector<float> lane(int lane, int frames) {
        std::vector<float> out;
        for (int done = 0; done < frames; done += 100) {
            osc.process(100, done == 0);
            for (int f = 0; f < 100; ++f) out.push_back(osc.audioOut.data[8 * f + lane]);
        }
        return out;
    }
};

TEST(Osc, FormParameterSelectsTheForm) {
    const std::pair<float, int32_t> cases[] = {{0.1f, 0}, {0.125f, 1}, {0.374f, 1}, {0.624f, 2}, {0.625f, 3}, {0.875f, 4}};
    for (auto [value, form] : cases) {
        OscRig r(value, 0);
        EXPECT_EQ(r.osc.formIndex.load(), form) << value;
    }
}

struct Shape {
    float form;
    float width;
    std::vector<std::pair<int, float>> samples;  // sample index, expected value
};

// Sample 9 has phase 0.1, so the saw reads 1 - 2 * 0.1 = 0.8 and the triangle -4 * 0.1 = -0.4. The
// tolerance is narrow enough to tell the cubic from a true sine, which would be -0.58779 there
// instead of -0.59173.
TEST(Osc, EachFormHasItsShape) {
    const Shape shapes[] = {
        // Sin: cubic sine, negative half first.
        {0.25f, 0, {{9, -0.59173f}, {24, -0.99914f}, {49, 0.0f}, {74, 0.99914f}}},
        // Tri: 0 -> -1 -> +1 -> 0.
        {0.5f, 0, {{9, -0.4f}, {24, -1.0f}, {49, 0.0f}, {74, 1.0f}, {89, 0.4f}}},
        // Sqr: -1 for the first half, +1 for the second, softened to 0 at the switch.
        {0.75f, 0, {{9, -1.0f}, {40, -1.0f}, {49, 0.0f}, {59, 1.0f}, {90, 1.0f}}},
        // Saw: falling ramp from +1 to -1.
        {1.0f, 0, {{9, 0.8f}, {24, 0.5f}, {74, -0.5f}, {89, -0.8f}}},
        // Sqr with a gap of half the cycle: silence, then -1 for a quarter, +1 for a quarter.
        {0.75f, 0.5f, {{10, 0.0f}, {48, 0.0f}, {59, -1.0f}, {70, -1.0f}, {84, 1.0f}, {95, 1.0f}}},
    };
    for (const Shape& s : shapes) {
        OscRig r(s.form, s.width);
        // Two cycles are rendered so that each expected value is checked again 100 samples later,
        // after the phase has wrapped.
        const auto out = r.lane(0, 200);
        for (auto [i, expected] : s.samples) {
            EXPECT_NEAR(out[i], expected, 2e-3) << "form " << s.form << " width " << s.width << " sample " << i;
            EXPECT_NEAR(out[i + 100], expected, 2e-3) << "second cycle, form " << s.form << " sample " << i;
        }
        for (float v : out) EXPECT_LE(std::fabs(v), 1.0f);
    }
}

TEST(Osc, GapIsExactlySilentAndWidthIsClampedTo95Percent) {
    OscRig half(0.5f, 0.5f);
    const auto out = half.lane(0, 100);
    for (int i = 0; i < 49; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    OscRig full(0.75f, 1.0f);
    full.lane(0, 100);
    EXPECT_EQ(full.osc.voiceState->pw[0], 0.95f);
}

TEST(Osc, SawWrapPassesThroughZeroWithinOneSample) {
    OscRig r(1.0f, 0);
    const auto out = r.lane(0, 200);
    // The wrap falls at sample 99 (phase 1.0): one sample on each side is softened.
    EXPECT_LT(std::fabs(out[99]), 0.05f);
    // Two samples away from the wrap the ramp is untouched: phase 0.98 gives 1 - 1.96 = -0.96, and
    // phase 0.02 in the next cycle gives 0.96.
    EXPECT_NEAR(out[97], -0.96f, 0.01f);
    EXPECT_NEAR(out[101], 0.96f, 0.01f);
}

TEST(Osc, RndHoldsEachValueForAQuarterCycleAndSilencesInactiveLanes) {
    OscRig r(0.0f, 0);
    const auto active = r.lane(0, 400);
    int changes = 0;
    // Held samples repeat the same bits, so exact comparison counts the steps. Four cycles of four
    // values give 16; the margin of one covers a step that falls on either end of the run.
    for (size_t i = 1; i < active.size(); ++i) changes += active[i] != active[i - 1];
    EXPECT_NEAR(changes, 16, 1);  // four per cycle
    for (float v : active) EXPECT_TRUE(v >= -1.0f && v < 1.0f);
    for (float v : r.lane(1, 100)) EXPECT_EQ(v, 0.0f);
}

// The ends are 8 Hz and 8 * 2^10 = 8192 Hz. Infinities go to the end on their side and NaN goes to
// the low end.
TEST(Osc, PitchIsClampedToTheTenOctaveRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (auto [p, hz] : {std::pair{1.3f, 8192.0f}, std::pair{-0.2f, 8.0f}, std::pair{inf, 8192.0f},
                         std::pair{-inf, 8.0f}, std::pair{nan, 8.0f}}) {
        OscRig r(0.25f, 0);
        r.pitch[0] = p;
        r.lane(0, 100);
        // The increment is in cycles per sample, so multiplying by the sample rate turns it back
        // into Hz.
        EXPECT_NEAR(r.osc.voiceState->inc[0] * 25600.0f, hz, hz * 1e-5f);
    }
}

// ---------------------------------------------------------------------------------------------
// Filter: a sine of a chosen frequency in every lane, the cutoff on lane pitches.
struct VcfRig {
    Instrument synth;
    Vcf& vcf = *synth->vcf1;
    SignalBuffer input;
    float pitch[kLanes] = {};

    // The filter reads its audio and pitch straight from the rig's members, so tests feed it by
    // writing to those arrays between calls.
    explicit VcfRig(float type, float resonance = 0) {
        synth.neutral();
        synth.set("Vcf1Cutoff", 0.5f);
        synth.set("Vcf1Resonance", resonance);
        synth.set("Vcf1FilterType", type);
        vcf.audioIn = &input;
        vcf.pitchIn = pitch;
        for (int lane = 0; lane < kLanes; ++lane) synth.keys().voiceActive[lane] = 1;
    }
    void setNote(float note) {
        // One semitone is 1/120 of the ten-octave range. Note 69 becomes 0.575 + 0.003136 =
        // 0.578136, and 8 * 2^5.78136 is 440 Hz.
        for (float& p : pitch) p = note * 0.008333334f + 0.003135971f;
    }
    // Amplitude of lane 0's output for a sine of hz, after the filter has settled.
    double gainAt(double hz) {
        std::vector<float> out;
        for (int block = 0; block < 200; ++block) {
            for (int f = 0; f < 256; ++f) {
                // The phase comes from the frame count over the whole call, so the sine has no
                // jump between blocks. It restarts at zero with each call, while the filter keeps
                // its state from the call before.
                const float v = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * hz * (block * 256 + f) / 44100.0));
                for (int lane = 0; lane < kLanes; ++lane) input.data[8 * f + lane] = v;
            }
            vcf.process(256, 1);
            for (int f = 0; f < 256; ++f) out.push_back(vcf.audioOut.data[8 * f]);
        }
        // Of the 51,200 frames the first half is discarded, which also removes the transient left
        // by an earlier call at another frequency. Dividing by the input amplitude 0.25 makes the
        // result a plain gain, 1.0 meaning unchanged.
        return rig::binAmplitude(out, hz, 44100, 25600, 25600) / 0.25;
    }
};

// The three modes share the range by rounding 2 * value, halves upwards: 0.24 gives 0.48 and stays
// low-pass, 0.25 gives 0.5 and is already band-pass, 0.75 gives 1.5 and is high-pass.
TEST(Vcf, FilterTypeSelectsTheMode) {
    const std::pair<float, int32_t> cases[] = {{0.0f, Vcf::kLowPass},  {0.24f, Vcf::kLowPass},
                                               {0.25f, Vcf::kBandPass}, {0.5f, Vcf::kBandPass},
                                               {0.75f, Vcf::kHighPass}, {1.0f, Vcf::kHighPass}};
    for (auto [value, mode] : cases) {
        VcfRig r(value);
        EXPECT_EQ(r.vcf.mode.load(), mode) << value;
    }
}

TEST(Vcf, ModesPassTheirBandAroundTheNote) {
    struct Range { double min, max; };
    // Gains at three octaves below the note, at the note and three octaves above.
    struct Case { float type; Range low, centre, high; };
    const Case cases[] = {
        {0.0f, {0.85, 1.0}, {0.2, 0.6}, {0.0, 0.01}},   // low-pass: four poles fall fast above
        {1.0f, {0.0, 0.05}, {0.3, 0.8}, {0.6, 1.0}},    // high-pass: the mirror image
        {0.5f, {0.2, 0.5}, {0.7, 1.0}, {0.0, 0.02}},    // band-pass: peak on the note
    };
    for (const Case& c : cases) {
        VcfRig r(c.type);
        r.setNote(69);  // 440 Hz: cutoff 0.5 puts the cutoff on the note
        // Three octaves are a factor of 8 either way: 440 / 8 = 55 and 440 * 8 = 3520.
        const double low = r.gainAt(55), centre = r.gainAt(440), high = r.gainAt(3520);
        EXPECT_TRUE(low >= c.low.min && low <= c.low.max) << c.type << " low " << low;
        EXPECT_TRUE(centre >= c.centre.min && centre <= c.centre.max) << c.type << " centre " << centre;
        EXPECT_TRUE(high >= c.high.min && high <= c.high.max) << c.type << " high " << high;
    }
}

// Note 57 is 220 Hz and note 69 is 440 Hz, so both measurements lie one octave above their cutoff
// and have to agree if the cutoff moves with the key.
TEST(Vcf, CutoffTracksTheKey) {
    VcfRig r(0.0f);
    r.setNote(57);
    const double below = r.gainAt(440);  // an octave above the cutoff of note 57
    r.setNote(69);
    const double above = r.gainAt(880);  // an octave above the cutoff of note 69
    EXPECT_NEAR(above, below, 0.1 * below);
    // Without this bound a filter that passed everything would also give two equal gains.
    EXPECT_LT(below, 0.25);
}

// Both rigs start alike and get the same input, so the gains can be compared exactly. A NaN that
// reached the output would fail here too, since NaN equals nothing, itself included.
TEST(Vcf, APitchThatIsNotANumberGivesTheLowestCutoff) {
    VcfRig lowest(0.0f), nan(0.0f);
    for (float& p : lowest.pitch) p = -1.0f;
    for (float& p : nan.pitch) p = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(nan.gainAt(440), lowest.gainAt(440));
}

TEST(Vcf, ChangingTheModeSilencesUntilTheNextTick) {
    VcfRig r(0.0f);
    r.setNote(69);
    // Leaves ringing filter state and a block of sine in the input buffer, so that a zero output
    // later can come only from the change of mode.
    r.gainAt(440);
    r.synth.set("Vcf1Resonance", 0.3f);  // another parameter: the states carry on
    r.vcf.process(256, 0);
    EXPECT_NE(r.vcf.audioOut.data[0], 0.0f);
    r.synth.set("Vcf1FilterType", 1.0f);
    r.vcf.process(256, 0);
    for (int i = 0; i < 256 * kLanes; ++i) ASSERT_EQ(r.vcf.audioOut.data[i], 0.0f) << i;
    // The first call with the tick flag set brings the sound back; the peak is taken over the
    // interleaved samples of the eight lanes.
    r.vcf.process(256, 1);
    EXPECT_GT(rig::peak(std::vector<float>(r.vcf.audioOut.data, r.vcf.audioOut.data + 256 * kLanes)), 0.01f);
}

TEST(Vcf, FullResonanceRingsOnWithinBounds) {
    for (float type : {0.0f, 0.5f}) {
        VcfRig r(type, 1.0f);
        r.setNote(60);
        r.input.data[0] = 1.0f;  // an impulse in lane 0
        float loud = 0, late = 0;
        // 700 blocks of 256 frames last 4.06 s; the last ten of them, from about 4.0 s on, supply
        // the late level.
        for (int block = 0; block < 700; ++block) {  // about 4 s
            r.vcf.process(256, 1);
            // The input buffer is read again by each call, so an impulse left in place would
            // strike every 256 frames and hide whether the filter rings by itself.
            if (block == 0) r.input.data[0] = 0.0f;
            for (int f = 0; f < 256; ++f) {
                const float v = std::fabs(r.vcf.audioOut.data[8 * f]);
                loud = std::max(loud, v);
                if (block >= 690) late = std::max(late, v);
            }
            ASSERT_LE(std::fabs(r.vcf.block->y4[0]), 1.0f);
        }
        EXPECT_LE(loud, 1.0f) << type;
        EXPECT_GT(late, 0.05f) << type;  // still ringing after seconds
    }
}

// ---------------------------------------------------------------------------------------------
// Envelopes: lane 0 stepped one tick at a time with a test gate.
struct EnvRig {
    Instrument synth;
    Eg& eg = *synth->eg1;
    EgAD& ad = *synth->egAD;
    // One gate array drives both envelopes. A value above zero is an open gate and, for Eg, also
    // the level the attack climbs to.
    float gate[kLanes] = {};
    float lfo[kLanes] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

    EnvRig() {
        synth.neutral();
        eg.gateIn = gate;
        ad.gateIn = gate;
        ad.lfoIn = lfo;
        synth.keys().voiceActive[0] = 1;
    }
    // Each round is one frame with the tick flag set, which moves both envelopes one step. Time is
    // therefore counted in ticks here, whatever the sample rate.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) eg.process(1, 1), ad.process(1, 1);
    }
};

TEST(Eg, AttackIsALineToTheVelocityThenDecaysToSustain) {
    EnvRig r;
    r.synth.set("Eg1Attack", 0.5f);  // 32 ticks
    r.synth.set("Eg1Decay", 0.5f);
    r.synth.set("Eg1Sustain", 0.5f);
    r.gate[0] = 0.8f;
    r.tick(16);
    // Half of the 32 ticks give half of the gate value: 0.8 * 16 / 32 = 0.4.
    EXPECT_NEAR(r.eg.levelOut[0], 0.4f, 1e-6f);
    EXPECT_EQ(r.eg.stage[0], kAttack);
    r.tick(16);
    // The tick that ends the attack already takes the first decay step.
    EXPECT_NEAR(r.eg.levelOut[0], 0.8f + (0.5f - 0.8f) * r.eg.decayFactor.load(), 1e-6f);
    EXPECT_EQ(r.eg.stage[0], kDecay);
    r.tick(2000);
    EXPECT_NEAR(r.eg.levelOut[0], 0.5f, 1e-4f);
    // modOut is the level's distance from sustain, so it fades to zero as the decay settles.
    EXPECT_NEAR(r.eg.modOut[0], 0.0f, 1e-4f);
    // Ticks without the flag change nothing.
    const float level = r.eg.levelOut[0];
    r.eg.process(64, 0);
    EXPECT_EQ(r.eg.levelOut[0], level);
}

// A single tick takes the lane from released through the attack to 1.0 and on into decay, so the
// peak itself never shows in levelOut: the first visible value is already one decay step below the
// gate.
TEST(Eg, ZeroAttackReachesTheGateAndDecaysInTheSameTick) {
    EnvRig r;
    r.synth.set("Eg1Sustain", 0.25f);
    r.synth.set("Eg1Decay", 0.0f);
    r.gate[0] = 1.0f;
    r.tick();
    const float d = r.eg.decayFactor.load();
    EXPECT_FLOAT_EQ(r.eg.levelOut[0], 1.0f + (0.25f - 1.0f) * d);
    EXPECT_EQ(r.eg.stage[0], kDecay);
}

// The decay does not pull a level up to sustain. A peak of 0.4 under a sustain of 0.75 stays where
// it is, and modOut goes negative: 0.4 - 0.75 = -0.35.
TEST(Eg, SoftNoteBelowSustainHoldsItsPeak) {
    EnvRig r;
    r.synth.set("Eg1Sustain", 0.75f);
    r.gate[0] = 0.4f;
    r.tick(100);
    EXPECT_FLOAT_EQ(r.eg.levelOut[0], 0.4f);
    EXPECT_FLOAT_EQ(r.eg.modOut[0], 0.4f - 0.75f);
}

TEST(Eg, ReleaseReachesTheFloorAfterItsTime) {
    for (auto [release, ticks] : {std::pair{0.0f, 501}, std::pair{1.0f, 21855}}) {
        EnvRig r;
        r.synth.set("Eg1Sustain", 1.0f);
        r.synth.set("Eg1Release", release);
        // With gate and sustain both at 1.0 the decay has no distance to cover, so the release
        // starts from exactly 1.0 and the tick count depends on the release time alone.
        r.gate[0] = 1.0f;
        r.tick();
        ASSERT_EQ(r.eg.levelOut[0], 1.0f);
        r.gate[0] = 0.0f;
        int n = 0;
        while (r.eg.levelOut[0] != 0.0f && n < 100000) r.tick(), ++n;
        EXPECT_NEAR(n, ticks, 1) << release;
    }
}

// Closing the gate in mid-attack shrinks the level but leaves the stage and the tick count alone.
// On reopening, the remaining 32 - 10 = 22 ticks add 1/32 each to the shrunken level, so the
// attack ends below the gate by what was lost in between.
TEST(Eg, GateDroppedDuringAttackResumesWithoutReset) {
    EnvRig r;
    r.synth.set("Eg1Attack", 0.5f);  // 32 ticks
    r.gate[0] = 1.0f;
    r.tick(10);
    r.gate[0] = 0.0f;
    r.tick(5);
    EXPECT_EQ(r.eg.stage[0], kAttack);
    EXPECT_EQ(r.eg.tickCount[0], 10);
    const float shrunk = r.eg.levelOut[0];
    EXPECT_LT(shrunk, 10.0f / 32.0f);
    r.gate[0] = 1.0f;
    r.tick(22);
    EXPECT_EQ(r.eg.stage[0], kDecay);
    EXPECT_NEAR(r.eg.levelOut[0], shrunk + 22.0f / 32.0f, 1e-5f);
}

TEST(Eg, InactiveLaneKeepsItsOutputs) {
    EnvRig r;
    r.gate[1] = 1.0f;  // lane 1 is not active
    // The value is planted by hand: an inactive lane has to keep it although its gate is open.
    r.eg.levelOut[1] = 0.3f;
    r.tick(10);
    EXPECT_EQ(r.eg.levelOut[1], 0.3f);
    EXPECT_EQ(r.eg.stage[1], kReleased);
}

// The first tick after the gate opens only starts the stage, so even a zero attack shows level 0
// once and reaches 1 on the second tick. A decay factor of exactly 1.0 then holds the level, and
// closing the gate does not change that.
TEST(EgAD, FadesTheLfoInAndHoldsAtFullDecay) {
    EnvRig r;
    r.synth.set("EgADAttack", 0.0f);
    r.synth.set("EgADDecay", 1.0f);
    EXPECT_EQ(r.ad.decayFactor.load(), 1.0f);
    r.gate[0] = 1.0f;
    r.tick();
    EXPECT_EQ(r.ad.level[0], 0.0f);
    r.tick();
    EXPECT_EQ(r.ad.level[0], 1.0f);
    EXPECT_EQ(r.ad.stage[0], kDecay);
    EXPECT_EQ(r.ad.modOut[0], 0.5f);  // LFO times level
    r.gate[0] = 0.0f;
    r.tick(1000);
    EXPECT_EQ(r.ad.level[0], 1.0f);  // no release at decay 1
}

TEST(EgAD, AttackRisesToOneWhateverTheVelocityThenDecays) {
    EnvRig r;
    r.synth.set("EgADAttack", 0.5f);  // 32 ticks
    r.synth.set("EgADDecay", 0.0f);   // 0.95499 per tick
    r.gate[0] = 0.1f;
    r.tick(33);  // one tick to start, 32 to rise
    EXPECT_NEAR(r.ad.level[0], 1.0f, 1e-5f);
    // Unlike Eg, the tick that ends this attack takes no decay step, so exactly 100 steps follow:
    // 0.95499^100 is about 0.01.
    r.tick(100);
    EXPECT_NEAR(r.ad.level[0], 0.01f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Amplifier: constant input 1.0 in every lane.
struct VcaRig {
    Instrument synth;
    Vca& vca = *synth->vca1;
    SignalBuffer ones;
    // The level and LFO arrays stand in for the envelope and LFO outputs; tests write to them
    // directly, one value per lane.
    float level[kLanes] = {};
    float lfo[kLanes] = {};

    VcaRig() {
        for (int i = 0; i < kMaxFrames * kLanes; ++i) ones.data[i] = 1.0f;
        vca.audioIn = &ones;
        vca.levelIn = level;
        vca.lfoIn = lfo;
        for (int lane = 0; lane < kLanes; ++lane) synth.keys().voiceActive[lane] = 1;
    }
    float out(int frame, int lane) const { return vca.audioOut.data[8 * frame + lane]; }
};

// The ramp starts at the old gain and would reach the new one on the frame after the block: from 0
// to 0.8 over 64 frames, frame 63 has 63 * 0.8 / 64 = 0.7875. The second call begins and ends at
// 0.8 and is therefore flat.
TEST(Vca, GainRampsAcrossTheSubBlock) {
    VcaRig r;
    for (float& l : r.level) l = 0.8f;
    r.vca.process(64, 0);
    for (int f = 0; f < 64; ++f) EXPECT_NEAR(r.out(f, 3), f * 0.8f / 64, 1e-6f) << f;
    r.vca.process(64, 0);
    for (int f = 0; f < 64; ++f) EXPECT_NEAR(r.out(f, 3), 0.8f, 1e-6f) << f;
}

// At full depth the gain is level * (1 + LFO): 0.5 * (1 - 1) = 0 in lane 0 and 0.5 * (1 + 1) = 1
// in lane 1.
TEST(Vca, TremoloSwingsBetweenSilenceAndTwiceTheLevel) {
    VcaRig r;
    r.synth.set("Lfo1Vca1Mod", 1.0f);
    for (float& l : r.level) l = 0.5f;
    r.lfo[0] = -1.0f;
    r.lfo[1] = 1.0f;
    r.synth.keys().voiceActive[2] = 0;
    r.vca.gain[2] = 0.3f;
    // The first call ramps from the previous gain to the target, so the values are read from the
    // second one, where the gain has settled.
    r.vca.process(32, 0);
    r.vca.process(32, 0);
    EXPECT_NEAR(r.out(31, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(r.out(31, 1), 1.0f, 1e-6f);
    EXPECT_EQ(r.out(31, 2), 0.3f);  // inactive: gain untouched
}

// ---------------------------------------------------------------------------------------------
// Delay and chorus: an impulse in lane 0 at the first frame.
struct DelayRig {
    Instrument synth;
    DelayChorus& dc = *synth->delayChorus;
    SignalBuffer input;

    DelayRig(double bpm, float time, float level, float depth) : synth(44100, bpm) {
        synth.neutral();
        synth.render(1);  // the tempo base comes from the host's time info
        synth.set("DelayTime", time);
        synth.set("DelayLevel", level);
        synth.set("ChorusDepth", depth);
        dc.audioIn = &input;
    }
    // Runs whole blocks of 256 frames, so the result can be longer than asked for. The impulse is
    // removed after the first block, or it would be fed in again with each later one and be
    // mistaken for echoes.
    rig::Stereo run(int32_t frames) {
        rig::Stereo out;
        input.data[0] = 1.0f;
        for (int32_t done = 0; done < frames; done += 256) {
            dc.process(256, 0);
            input.data[0] = 0.0f;
            for (int f = 0; f < 256; ++f) {
                out.left.push_back(dc.stereoOut.data[2 * f]);
                out.right.push_back(dc.stereoOut.data[2 * f + 1]);
            }
        }
        return out;
    }
};

// Returns the first of equally loud samples, because only a strictly louder one replaces it.
// Starting at 1 leaves out the direct impulse at frame 0.
size_t loudestAfter(const std::vector<float>& x, size_t from) {
    size_t best = from;
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    return best;
}

// At 120 BPM a beat is 22050 frames: time 1.0 is four beats (88200), 6/9 one beat and 0 an eighth
// of a beat, 2756.25 cut to 2756. At 90 BPM a beat is 44100 * 60 / 90 = 29400 frames. The run is
// long enough to include the second repeat.
TEST(DelayChorus, EchoArrivesAfterTheNoteValueOfTheTempo) {
    struct Case { double bpm; float time; int32_t frames; };
    for (const Case& c : {Case{120, 1.0f, 88200}, Case{120, 6.0f / 9, 22050}, Case{120, 0.0f, 2756},
                          Case{90, 6.0f / 9, 29400}}) {
        DelayRig r(c.bpm, c.time, 0.5f, 0.0f);
        const auto out = r.run(2 * c.frames + 512);
        EXPECT_EQ(out.left[0], 1.0f);
        EXPECT_EQ(loudestAfter(out.left, 1), static_cast<size_t>(c.frames)) << c.bpm << " " << c.time;
        EXPECT_NEAR(out.left[c.frames], 0.5f, 1e-6f);
        EXPECT_NEAR(out.left[2 * c.frames], 0.25f, 1e-6f);  // level is also the feedback
        EXPECT_NEAR(out.left[c.frames - 1], 0.0f, 1e-9f);
        EXPECT_EQ(out.left, out.right);
    }
}

TEST(DelayChorus, TimeSelectsTheNoteValue) {
    const std::pair<float, int32_t> cases[] = {{0.0f, 2756}, {0.05f, 2756}, {0.06f, 3675}, {1.0f, 88200}};
    for (auto [time, frames] : cases) {
        DelayRig r(120, time, 0, 0);
        EXPECT_EQ(r.dc.delayFrames(), frames) << time;
    }
}

TEST(DelayChorus, ChorusTapsSpreadTheChannels) {
    // DelayLevel 0 keeps the echo due at frame 2756 out of the search, so the loudest samples
    // after the direct impulse are the chorus taps.
    DelayRig r(120, 0, 0.0f, 1.0f);
    const auto out = r.run(4096);
    EXPECT_EQ(out.left[0], 1.0f);
    EXPECT_EQ(out.right[0], 1.0f);
    const size_t left = loudestAfter(out.left, 1), right = loudestAfter(out.right, 1);
    EXPECT_NEAR(static_cast<double>(left), 1400.0, 5.0);
    EXPECT_NEAR(static_cast<double>(right), 1600.0, 5.0);
}

// ---------------------------------------------------------------------------------------------
// LFO, stepped one tick at a time.
double lfoRateHz(Lfo& lfo, int ticks) {
    // Needs the Ramp form, whose one large fall marks each cycle.
    int first = -1, last = -1, wraps = 0;
    float previous = 0;
    for (int t = 0; t < ticks; ++t) {
        lfo.process(1, 1);
        if (lfo.out[0] < previous - 1.0f) {  // the ramp falls from +1 to -1 once per cycle
            if (first < 0) first = t;
            last = t;
            ++wraps;
        }
        previous = lfo.out[0];
    }
    // The first and last wrap enclose wraps - 1 whole cycles, and there are 500 ticks in a second:
    // 20 wraps 250 ticks apart give 19 * 500 / 4750 = 2 Hz. With fewer than two wraps there is no
    // distance to divide by, so the result is 0.
    return wraps < 2 ? 0.0 : (wraps - 1) * 500.0 / (last - first);
}

// Free rates double with each tenth of the range: 0.08 * 2^5 = 2.56 Hz in the middle and 0.08 *
// 2^10 = 81.92 Hz at the top. Synced, one cycle per beat at 120 BPM is 2 Hz, an eighth of a beat
// 16 Hz and four beats 0.5 Hz. The slowest case runs 70000 ticks, 140 s, to see about eleven
// cycles.
TEST(Lfo, FreeAndSyncedRates) {
    struct Case { float sync; float freq; double hz; int ticks; };
    for (const Case& c : {Case{0, 0.0f, 0.08, 70000}, Case{0, 0.5f, 2.56, 5000}, Case{0, 1.0f, 81.92, 5000},
                          Case{1, 6.0f / 9, 2.0, 5000}, Case{1, 0.0f, 16.0, 1000}, Case{1, 1.0f, 0.5, 10000}}) {
        Instrument synth;  // at 120 BPM
        synth.render(512);
        synth.set("Lfo1Form", 0.8f);  // Ramp
        synth.set("Lfo1Sync", c.sync);
        synth.set("Lfo1Freq", c.freq);
        EXPECT_NEAR(lfoRateHz(*synth->lfo1, c.ticks), c.hz, c.hz * 2e-3) << c.sync << " " << c.freq;
    }
}

TEST(Lfo, SyncedRateFollowsTheHostTempoFromTheNextSubBlock) {
    Instrument synth;  // at 120 BPM
    synth.set("Lfo1Form", 0.8f);
    synth.set("Lfo1Sync", 1);
    synth.set("Lfo1Freq", 6.0f / 9);  // [1/4]: one cycle per beat
    synth.render(512);
    for (auto [bpm, hz] : {std::pair{90.0, 1.5}, std::pair{180.0, 3.0}, std::pair{60.0, 1.0}}) {
        rig::setTempo(bpm);
        synth.render(88);  // one sub-block reads the new tempo; no parameter is set
        EXPECT_NEAR(lfoRateHz(*synth->lfo1, 5000), hz, hz * 2e-3) << bpm;
    }
}

// Tremolo on a held note, with the LFO's parameters set before the first block (as a host
// restores a project) or between blocks while the note already plays.
rig::Stereo syncedTremolo(bool setWhilePlaying) {
    Instrument synth;  // at 120 BPM
    const auto setLfo = [&] {
        synth.set("Lfo1Sync", 1);
        synth.set("Lfo1Freq", 6.0f / 9);
        synth.set("Lfo1Vca1Mod", 1);
    };
    synth.neutral();
    if (!setWhilePlaying) setLfo();
    synth.noteOn(69);
    rig::Stereo out = synth.render(88);  // before the first control tick
    if (setWhilePlaying) setLfo();
    const rig::Stereo rest = synth.render(44100);
    // Only the left channel is joined; right still ends after the first 88 frames, so callers
    // compare left.
    out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
    return out;
}

TEST(Lfo, ParametersSetBeforeTheFirstBlockSoundAsWhenSetWhilePlaying) {
    const rig::Stereo restored = syncedTremolo(false), played = syncedTremolo(true);
    EXPECT_EQ(restored.left, played.left);
    // And it is a tremolo: the level of each 1/20 s swings widely.
    double quietest = 1e9, loudest = 0;
    // The windows begin after 0.1 s, past the onset. One tremolo cycle at 2 Hz covers ten of them,
    // so the 18 windows include both a crest and a trough.
    for (size_t from = 4410; from + 2205 <= restored.left.size(); from += 2205) {
        const std::vector<float> window(restored.left.begin() + from, restored.left.begin() + from + 2205);
        quietest = std::min(quietest, rig::rms(window));
        loudest = std::max(loudest, rig::rms(window));
    }
    EXPECT_LT(quietest, 0.5 * loudest);
}

// What the block loop keeps of the host's time information, for odd answers.
TEST(HostTime, TemposAndPositionsAreBoundedWhereTheyEnter) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double fltMax = std::numeric_limits<float>::max();
    // The factor is beats per tick, 120 / 60 / 500 = 0.004, and fourBeats is in frames: 44100 *
    // 240 / 120 = 88200. Tempos from 1875 up, zero, negative, infinite and NaN give 0 for both,
    // while a tiny positive tempo has its frame count capped at 1000000000. Positions that do not
    // fit a float become 0.
    struct Case { double tempo, ppqPos; float factor; int32_t fourBeats; float songPos; };
    const Case cases[] = {
        {120, 3.5, 0.004f, 88200, 3.5f},          {1874.9, -8, 1874.9f / 30000, 5645, -8.0f},
        {1875, fltMax, 0, 0, static_cast<float>(fltMax)}, {1875.0001, 1e39, 0, 0, 0.0f},
        {1e40, -1e300, 0, 0, 0.0f},               {1e300, inf, 0, 0, 0.0f},
        {inf, -inf, 0, 0, 0.0f},                  {nan, nan, 0, 0, 0.0f},
        {-120, 1e300, 0, 0, 0.0f},                {0, 0, 0, 0, 0.0f},
        {1e-300, 2, 0, 1000000000, 2.0f},
    };
    for (const Case& c : cases) {
        Instrument synth;
        support::currentHost().time.tempo = c.tempo;
        support::currentHost().time.ppqPos = c.ppqPos;
        synth.render(1);
        EXPECT_FLOAT_EQ(synth->getTempoFactor(), c.factor) << c.tempo;
        EXPECT_EQ(synth->getRateTempoProduct(), c.fourBeats) << c.tempo;
        EXPECT_EQ(synth->getSongPosition(), c.songPos) << c.ppqPos;
    }
    // The host object is shared by the tests, so the tempo is put back after the odd values.
    rig::setTempo(120);
}

// The phase advances before the output is computed, so with an increment of 0.25 the first tick
// already shows phase 0.25. The fourth tick wraps to the start of the cycle, where the ramp is
// back at -1.
TEST(Lfo, FormsHaveTheirShapes) {
    struct Case { float form; float values[4]; };  // at phases 0.25, 0.5, 0.75, 1
    const Case cases[] = {{0.2f, {-1, 0, 1, 0}}, {0.4f, {-1, 0, 1, 0}}, {0.6f, {-1, 0, 1, 0}},
                          {0.8f, {-0.5f, 0, 0.5f, -1}}, {1.0f, {0.5f, 0, -0.5f, 1}}};
    for (const Case& c : cases) {
        Instrument synth;
        Lfo& lfo = *synth->lfo1;
        synth.set("Lfo1Form", c.form);
        lfo.increment.store(0.25f);
        for (float expected : c.values) {
            lfo.process(1, 1);
            EXPECT_NEAR(lfo.out[0], expected, 1e-5f) << c.form;
            EXPECT_EQ(lfo.out[7], lfo.out[0]);
        }
    }
}

TEST(Lfo, RndStepsTwicePerCycleWithinRange) {
    Instrument synth;
    Lfo& lfo = *synth->lfo1;
    synth.set("Lfo1Form", 0.0f);
    // A tenth of a cycle per tick makes 1000 ticks 100 cycles, and two steps in each give the 200
    // changes expected below.
    lfo.increment.store(0.1f);
    int changes = 0;
    bool positive = false, negative = false;
    float previous = lfo.out[0];
    for (int t = 0; t < 1000; ++t) {
        lfo.process(1, 1);
        changes += lfo.out[0] != previous;
        previous = lfo.out[0];
        positive = positive || previous > 0;
        negative = negative || previous < 0;
        ASSERT_TRUE(previous >= -1.0f && previous < 1.0f);
    }
    EXPECT_NEAR(changes, 200, 2);  // 100 cycles
    EXPECT_TRUE(positive && negative);
}

}  // namespace
