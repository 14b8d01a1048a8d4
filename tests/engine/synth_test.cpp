// A whole instrument driven directly: the block loop's control ticks, when queued notes reach the
// note control, and finding parameters by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "engine/SynthPlugin.h"
#include "host/platform/win32.h"
#include "tests/support/EventList.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestHost.h"

namespace {

// Records the length and tick flag of every sub-block.
class SubBlockRecorder : public Module {
public:
    // Registers itself with the mixer, which from then on holds this object's address and calls
    // process() once per sub-block. The recorder must therefore stay alive for as long as the
    // mixer renders.
    explicit SubBlockRecorder(OutputMixer& mixer) { mixer.addModule(this); }
    void parameterChanged(int32_t, float) override {}
    void process(int32_t sampleCount, int32_t controlTick) override {
        lengths.push_back(sampleCount);
        ticks.push_back(controlTick);
    }
    std::vector<int32_t> lengths, ticks;
};

// Each test gets a fresh synth with a recorder in its run list, so the block loop is observed from
// inside. render() always writes from the start of left and right, so one call may ask for at most
// 4096 frames.
class SynthTest : public ::testing::Test {
protected:
    support::LogFolder scratch{"brisklet-loop-"};
    std::unique_ptr<SynthPlugin> synth;
    std::unique_ptr<SubBlockRecorder> recorder;
    std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);

    void SetUp() override {
        synth = scratch.inside([] { return std::make_unique<SynthPlugin>(support::hostCallback); });
        recorder = std::make_unique<SubBlockRecorder>(synth->getOutputMixer());
    }
    void TearDown() override {
        // The synth goes first because its mixer was given the recorder's address; the other order
        // would leave that mixer pointing at a destroyed module.
        synth.reset();
        recorder.reset();
    }
    void render(int frames) {
        float* outputs[2] = {left.data(), right.data()};
        synth->processReplacing(nullptr, outputs, frames);
    }
    void noteOn(int deltaFrames, int note) {
        support::EventList events;
        events.noteOn(deltaFrames, note, 100);
        synth->processEvents(events.get());
    }
};

TEST_F(SynthTest, TheFirstTickFallsInTheThirdSubBlock) {
    synth->setSampleRate(44100.0f);
    render(512);
    // 44100 / 500 is 88.2 frames per tick, and the loop cuts the block into pieces of 88: five of
    // them make 440 frames and the last takes the remaining 72. The short piece carries a tick as
    // well.
    EXPECT_EQ(recorder->lengths, (std::vector<int32_t>{88, 88, 88, 88, 88, 72}));
    EXPECT_EQ(recorder->ticks, (std::vector<int32_t>{0, 0, 1, 1, 1, 1}));
}

TEST_F(SynthTest, FiveHundredTicksASecondAtAnyRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 22050.0f, 192000.0f}) {
        synth->setSampleRate(rate);
        // Only the ticks are cleared, since the lengths are not read here. At 44.1 kHz the loop
        // below makes 86 calls of 512 frames and a last one of 68.
        recorder->ticks.clear();
        // One second in host blocks of 512 frames.
        for (int remaining = static_cast<int>(rate); remaining > 0; remaining -= 512) render(std::min(remaining, 512));
        int ticks = 0;
        for (int32_t t : recorder->ticks) ticks += t;
        // The margin of two allows for where the first tick falls, which at 44.1 kHz is not before
        // the third sub-block.
        EXPECT_NEAR(ticks, 500, 2) << rate;
    }
}

TEST_F(SynthTest, ANoteReachesTheLanesAfterItsSubBlockAndItsPitchAtTheNextTick) {
    synth->setSampleRate(44100.0f);
    KeyControl& keys = synth->getKeyControl();
    noteOn(100, 69);
    // Three renders of 88 frames step through the sub-blocks one at a time: frames 0 to 87, 88 to
    // 175 and 176 to 263. The gate opens with the second, while the pitch has to wait for the tick
    // in the third.
    render(88);
    EXPECT_EQ(keys.gateOut[7], 0.0f) << "frame 100 lies in the second sub-block";
    render(88);
    EXPECT_NE(keys.gateOut[7], 0.0f);
    EXPECT_EQ(keys.pitchOut[7], 0.0f);
    render(88);  // the first tick
    EXPECT_NEAR(keys.pitchOut[7], 0.578136f, 1e-6);
}

// The frame counter of the event queue, opened for a test that starts it late in a long run.
struct LongRunSynth : SynthPlugin {
    using SynthPlugin::SynthPlugin;
    using PluginBase::samplesSinceEvents;
};

TEST(SynthLongRun, AnEventTwoToTheThirtyOneFramesAheadStillFallsDue) {
    support::LogFolder scratch{"brisklet-long-run-"};
    const auto owned = scratch.inside([] { return std::make_unique<LongRunSynth>(support::hostCallback); });
    LongRunSynth& synth = *owned;
    synth.setSampleRate(44100.0f);
    // The host's event list: one note at the highest frame an event can name.
    support::EventList events;
    events.noteOn(std::numeric_limits<int32_t>::max(), 69, 100);
    synth.processEvents(events.get());
    // Frames rendered since, as after 13.5 hours at 44.1 kHz without another list.
    synth.samplesSinceEvents = std::numeric_limits<int32_t>::max() - 100;
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    // The note is 100 frames ahead of the counter, so these 88 frames stop 12 short of it.
    synth.processReplacing(nullptr, outputs, 88);
    EXPECT_EQ(synth.getKeyControl().gateOut[7], 0.0f) << "not yet due";
    // Another 2048 frames carry the counter 2036 past the 32-bit maximum. It has to be wider than
    // 32 bits to get there; a wrapped counter would turn negative and the note would never fall
    // due.
    for (int block = 0; block < 4; ++block) synth.processReplacing(nullptr, outputs, 512);
    EXPECT_GT(synth.samplesSinceEvents, std::numeric_limits<int32_t>::max());
    EXPECT_NE(synth.getKeyControl().gateOut[7], 0.0f) << "the note was applied once its frame was reached";
}

TEST_F(SynthTest, FindParamIgnoresCaseAndReportsUnknownNames) {
    Param* params = synth->getParams();
    support::MessageBoxRecorder boxes;
    EXPECT_EQ(synth->findParam("vcf1cutoff"), &params[7]);
    EXPECT_EQ(synth->findParam("GLIDE"), &params[28]);
    // Checked before the failing lookup, so an empty caption proves that the two successful ones
    // opened no message box.
    EXPECT_TRUE(boxes.caption.empty());
    // One letter short of a real name: a prefix does not count as a match. The box then shows the
    // name as it was asked for.
    EXPECT_EQ(synth->findParam("Vcf1Cutof"), nullptr);
    EXPECT_EQ(boxes.text, "Vcf1Cutof");
    EXPECT_EQ(boxes.caption, "NotFound");
}

}  // namespace
