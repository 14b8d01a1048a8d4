// Note control: lane allocation and stealing, glide, bend, reset and freeing at control ticks.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "framework/ExpTables.h"
#include "framework/KeyControl.h"

namespace {

// The note control runs here without a synth. It reads the envelope levels and the glide through
// pointers into this fixture, so a test changes level[] or glide and the next tick sees the new
// value.
class KeyControlTest : public ::testing::Test {
protected:
    KeyControl keys;
    float level[kLanes] = {1, 1, 1, 1, 1, 1, 1, 1};  // the amplitude envelope: every lane sounding
    ParamValue glide{0.0f};

    void SetUp() override {
        // The glide speed is a power of ten taken from the lookup tables, so they have to be
        // filled before a tick runs.
        ExpTables::fill();
        keys.levelIn = level;
        keys.glide = &glide;
    }
    void tick() { keys.advance(88, 1); }
    // Lanes 7 .. 0 get notes 60 .. 67.
    void holdEight() {
        for (int i = 0; i < 8; ++i) keys.noteOn(60 + i, 100);
    }
    // Finds the lane on which a note is held. The gate is tested too because a released lane keeps
    // its note number and stays active until its level reaches 0; without that test a dying note
    // would count as held. Gives -1 if no lane holds it.
    int laneOf(int note) {
        for (int lane = 0; lane < kLanes; ++lane)
            if (keys.voiceActive[lane] && keys.note[lane] == note && keys.gateOut[lane] != 0.0f) return lane;
        return -1;
    }
};

TEST_F(KeyControlTest, FreeLanesAreTakenFromTheTop) {
    for (int i = 0; i < 4; ++i) keys.noteOn(60 + i, 127);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(keys.voiceActive[7 - i], 1);
        EXPECT_EQ(keys.note[7 - i], 60 + i);
        EXPECT_FLOAT_EQ(keys.gateOut[7 - i], 1.0f);
    }
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(keys.voiceActive[lane], 0);
    keys.noteOn(70, 64);
    // The gate carries the velocity scaled by 1/127, so 64 gives about 0.504 and 127 gives 1.
    EXPECT_FLOAT_EQ(keys.gateOut[3], 64 * 0.007874016f);
}

TEST_F(KeyControlTest, ANinthHeldNoteIsIgnored) {
    holdEight();
    // All eight gates are open, so there is no released lane to steal, and the new note is dropped
    // rather than cutting off a held one.
    keys.noteOn(90, 100);
    EXPECT_EQ(laneOf(90), -1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(laneOf(60 + i), 7 - i);
}

TEST_F(KeyControlTest, ANewNoteTakesTheLaneJustReleased) {
    holdEight();
    keys.noteOff(64);  // lane 3, still sounding its release
    keys.noteOn(90, 100);
    EXPECT_EQ(laneOf(90), 3);
}

TEST_F(KeyControlTest, StealingTakesTheOldestReleaseAndTheHigherLaneOnATie) {
    holdEight();
    keys.noteOff(62);  // lane 5
    keys.noteOff(64);  // lane 3; lane 5 ages to 1
    keys.noteOff(66);  // lane 1; lane 5 ages to 2, lane 3 to 1
    EXPECT_EQ(keys.age[5], 2);
    EXPECT_EQ(keys.age[3], 1);
    EXPECT_EQ(keys.age[1], 0);
    // Each note-off ages the lanes already released, so the highest age marks the oldest release.
    // Lane 5 with age 2 goes first, then lane 3 with age 1.
    keys.noteOn(90, 100);
    EXPECT_EQ(laneOf(90), 5);
    keys.noteOn(91, 100);
    EXPECT_EQ(laneOf(91), 3);

    // Equal ages: the higher lane wins.
    KeyControl tie;
    tie.levelIn = level;
    for (int i = 0; i < 8; ++i) tie.noteOn(60 + i, 100);
    tie.noteOff(61);  // lane 6
    tie.noteOff(63);  // lane 4; lane 6 ages to 1
    tie.noteOff(99);  // not held: ages lanes 6 and 4 alike
    tie.resetVoices();  // and a reset makes every age 0
    tie.noteOn(90, 100);
    // The note numbers are read directly because laneOf() looks only at the fixture's own note
    // control. Lane 4 still shows 63, so it was left alone.
    EXPECT_EQ(tie.note[6], 90);
    EXPECT_EQ(tie.note[4], 63);
}

TEST_F(KeyControlTest, AgesStopAtTheirLimitSoTheOldestReleaseStaysOldest) {
    holdEight();
    keys.noteOff(62);  // lane 5
    keys.noteOff(64);  // lane 3
    keys.age[5] = std::numeric_limits<int32_t>::max() - 1;  // a release that has seen 2^31 note-offs
    // The first of these note-offs brings lane 5 to the maximum and the other three must leave it
    // there. A wrapped age would be negative, and lane 3, by then at age 4, would be stolen
    // instead.
    for (int i = 0; i < 4; ++i) keys.noteOff(99);
    EXPECT_EQ(keys.age[5], std::numeric_limits<int32_t>::max());
    keys.noteOn(90, 100);
    EXPECT_EQ(laneOf(90), 5);
}

TEST_F(KeyControlTest, TheSameNoteTwiceSoundsOnTwoLanesAndOneReleaseEndsBoth) {
    keys.noteOn(60, 100);
    keys.noteOn(60, 90);
    EXPECT_EQ(keys.note[7], 60);
    EXPECT_EQ(keys.note[6], 60);
    keys.noteOn(62, 100);
    // Release goes by note number and closes the gate of each lane that carries it; lane 5 with
    // note 62 keeps its gate.
    keys.noteOff(60);
    EXPECT_EQ(keys.gateOut[7], 0.0f);
    EXPECT_EQ(keys.gateOut[6], 0.0f);
    EXPECT_NE(keys.gateOut[5], 0.0f);
    EXPECT_EQ(keys.voiceActive[7], 1) << "released, still sounding";
}

TEST_F(KeyControlTest, PitchOfNotesWithoutGlide) {
    // Pitch is note / 120 + 0.003136, capped at 1: note 69 gives 0.575 + 0.003136 = 0.578136,
    // while note 120 would give 1.003136 and is held at 1.
    const struct {
        int note;
        float pitch;
    } cases[] = {{69, 0.578136f}, {0, 0.003136f}, {60, 0.503136f}, {119, 0.994803f},
                 {120, 1.0f},     {127, 1.0f}};
    for (const auto& c : cases) {
        // A new note control for each case, so that the note always lands on lane 7 and starts
        // from pitch 0.
        KeyControl fresh;
        fresh.levelIn = level;
        fresh.noteOn(c.note, 100);
        EXPECT_EQ(fresh.pitchOut[7], 0.0f) << "the pitch waits for the next tick";
        EXPECT_EQ(fresh.voiceActive[7], 1) << "the lane is taken at once";
        fresh.advance(88, 1);
        EXPECT_NEAR(fresh.pitchOut[7], c.pitch, 1e-6) << c.note;
    }
}

TEST_F(KeyControlTest, GlideStartsFromPitchZeroOnAFreshLane) {
    glide = 0.5f;
    keys.noteOn(69, 100);
    // The share of the remaining distance covered per tick: glide 0.5 gives 1 / 10^1.5, about
    // 0.0316, so the first tick moves the pitch from 0 to about 0.0183. The thousand ticks that
    // follow close the gap without ever stepping back.
    const float k = 1.0f / ExpTables::pow10(1.5f);
    EXPECT_NEAR(k, 0.0316228f, 1e-6);
    tick();
    EXPECT_NEAR(keys.pitchOut[7], 0.578136f * k, 1e-6);
    float previous = keys.pitchOut[7];
    for (int t = 0; t < 1000; ++t) {
        tick();
        ASSERT_GE(keys.pitchOut[7], previous);
        previous = keys.pitchOut[7];
    }
    EXPECT_NEAR(previous, 0.578136f, 1e-5);
}

TEST_F(KeyControlTest, BendMovesEveryLaneAtTheNextTickWithoutGlide) {
    keys.noteOn(69, 100);
    keys.noteOn(57, 100);
    // This tick runs with glide at 0 and puts both lanes on their notes. Only then is glide
    // raised, so any later movement comes from the bend alone.
    tick();
    glide = 1.0f;  // the slowest glide does not slow the bend
    const struct {
        float x, offset;
    } cases[] = {{0.0f, -0.05f}, {0.5f, 0.0f}, {16383 / 16384.0f, 0.0499939f}, {0.75f, 0.025f}};
    // The offset is (x - 0.5) * 0.1, so 0.75 gives 0.025. At 1/120 per semitone the full swing of
    // 0.05 is six semitones. Each offset replaces the previous one instead of adding to it.
    for (const auto& c : cases) {
        keys.setBend(c.x);
        EXPECT_NEAR(keys.bend, c.offset, 1e-6) << c.x;
        tick();
        EXPECT_NEAR(keys.pitchOut[7], 0.578136f + c.offset, 2e-6) << c.x;
        EXPECT_NEAR(keys.pitchOut[6], 0.478136f + c.offset, 2e-6) << c.x;
    }
}

TEST_F(KeyControlTest, ResetKeepsHeldLanesButDropsTheirPitchToTheBend) {
    keys.noteOn(69, 100);
    keys.noteOn(72, 100);
    keys.setBend(0.75f);
    // Lets both lanes reach real pitches first, so that the reset has something to drop.
    tick();
    keys.resetVoices();
    EXPECT_EQ(keys.voiceActive[7], 1);
    EXPECT_NE(keys.gateOut[7], 0.0f);
    EXPECT_NE(keys.gateOut[6], 0.0f);
    tick();
    // The note part of the pitch is gone on all eight lanes and the bend of (0.75 - 0.5) * 0.1 =
    // 0.025 remains, also on lanes that never played.
    for (int lane = 0; lane < kLanes; ++lane) EXPECT_FLOAT_EQ(keys.pitchOut[lane], 0.025f) << lane;
}

TEST_F(KeyControlTest, AdvanceWithoutATickChangesNothing) {
    keys.noteOn(69, 100);
    keys.setBend(0.2f);
    level[7] = 0.0f;  // would free the lane at a tick
    // Taken with a new note, a new bend and a zero level all waiting, each of which a tick would
    // act on. The byte comparisons below therefore fail if any of them gets through.
    KeyControl before = keys;
    keys.advance(88, 0);
    EXPECT_EQ(std::memcmp(keys.pitchOut, before.pitchOut, sizeof keys.pitchOut), 0);
    EXPECT_EQ(std::memcmp(keys.glidePitch, before.glidePitch, sizeof keys.glidePitch), 0);
    EXPECT_EQ(std::memcmp(keys.voiceActive, before.voiceActive, sizeof keys.voiceActive), 0);
    EXPECT_EQ(std::memcmp(keys.gateOut, before.gateOut, sizeof keys.gateOut), 0);
}

TEST_F(KeyControlTest, ALaneIsFreedWhenItsLevelIsZeroAtATick) {
    keys.noteOn(60, 100);
    keys.noteOn(62, 100);
    keys.noteOff(60);
    level[7] = 0.0f;  // its release has ended
    level[5] = 0.0f;  // never played
    tick();
    EXPECT_EQ(keys.voiceActive[7], 0);
    EXPECT_EQ(keys.voiceActive[6], 1);
    // Lane 7 is the topmost free lane again, so it is chosen ahead of lanes 5 to 0.
    keys.noteOn(64, 100);
    EXPECT_EQ(keys.note[7], 64) << "the freed lane is free again";
    // A held lane whose level reaches 0 is freed too, keeping its gate.
    level[6] = 0.0f;
    tick();
    // Freeing looks at the level alone and not at the gate, so a key still held down does not keep
    // its lane.
    EXPECT_EQ(keys.voiceActive[6], 0);
    EXPECT_NE(keys.gateOut[6], 0.0f);
}

}  // namespace
