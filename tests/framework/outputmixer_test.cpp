// The output stage: run list, volume and pan gains, add and overwrite modes, pointer advance.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <filesystem>
#include <random>
#include <vector>

#include "framework/OutputMixer.h"
#include "engine/SynthPlugin.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestHost.h"

namespace {

// A module that counts its calls.
class CountingModule : public Module {
public:
    // The mixer keeps this object's address in its run list, so it must not process again once the
    // module is gone.
    explicit CountingModule(OutputMixer& mixer) { mixer.addModule(this); }
    void parameterChanged(int32_t index, float value) override {
        lastIndex = index;
        lastValue = value;
    }
    void process(int32_t sampleCount, int32_t controlTick) override {
        // Frames and ticks are summed over calls, so a block split into several sub-blocks can be
        // checked by its totals.
        frames += sampleCount;
        ticks += controlTick;
    }
    int32_t rate() const { return sampleRate; }
    int32_t lastIndex = -1;
    float lastValue = 0;
    int32_t frames = 0, ticks = 0;
};

// One synth serves the whole suite, so a Volume or Pan set by one test would carry over to the
// next; SetUp() puts both back before each test. The mixer under test is new each time and starts
// with an empty run list.
class OutputMixerTest : public ::testing::Test {
protected:
    // The owner whose Volume and Pan the mixer reads; built in a scratch folder for its debug.log.
    static inline SynthPlugin* owner = nullptr;
    static inline support::LogFolder* scratch = nullptr;

    static void SetUpTestSuite() {
        // The folder has to exist before the synth is built inside it, and it is removed only
        // after the synth has been deleted.
        scratch = new support::LogFolder("brisklet-core-");
        owner = scratch->inside([] { return new SynthPlugin(support::hostCallback); });
    }
    static void TearDownTestSuite() {
        delete owner;
        owner = nullptr;
        delete scratch;
        scratch = nullptr;
    }

    OutputMixer mixer{owner};
    StereoBuffer source;  // stands in for the delay/chorus output

    void SetUp() override {
        // The fixed seed gives the same samples in every run. They are interleaved: frame k has
        // its left sample at 2k and its right one at 2k + 1.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        for (int i = 0; i < 2 * kMaxFrames; ++i) source.data[i] = sample(random);
        owner->setParameter(0, 0.8f);
        owner->setParameter(1, 0.5f);
    }

    // Runs one sub-block of n frames into buffers pre-filled with fill; checks the pointer advance.
    std::pair<std::vector<float>, std::vector<float>> run(int n, int mode, float fill) {
        // One frame more than the mixer is asked for, holding the fill value as a guard against
        // writing too far.
        std::vector<float> left(n + 1, fill), right(n + 1, fill);
        float* l = left.data();
        float* r = right.data();
        // The mixer takes the addresses of the two pointers and moves them on by n, so that the
        // next sub-block continues where this one ended.
        mixer.process(n, &l, &r, mode, 0);
        EXPECT_EQ(l, left.data() + n);
        EXPECT_EQ(r, right.data() + n);
        EXPECT_EQ(left[n], fill) << "no frame past the sub-block is written";
        return {left, right};
    }
};

TEST_F(OutputMixerTest, WithoutModulesOverwriteWritesZerosAndAddLeavesTheBuffers) {
    // The lengths lie on and on both sides of a multiple of four, so blocks with and without a
    // remainder are covered.
    for (int n : {1, 3, 4, 5, 88, 256}) {
        auto [left, right] = run(n, '=', 0.5f);
        for (int k = 0; k < n; ++k) ASSERT_TRUE(left[k] == 0.0f && right[k] == 0.0f) << n << "/" << k;
        auto [addLeft, addRight] = run(n, '+', 0.5f);
        for (int k = 0; k < n; ++k) ASSERT_TRUE(addLeft[k] == 0.5f && addRight[k] == 0.5f) << n << "/" << k;
    }
}

TEST_F(OutputMixerTest, GainsFollowVolumeAndALinearPanForEveryLength) {
    mixer.finalIn = &source;
    const struct {
        float volume, pan;
    } cases[] = {{0.8f, 0.5f}, {0.8f, 0.0f}, {0.8f, 1.0f}, {0.0f, 0.3f}, {1.0f, 0.25f}, {0.37f, 0.9f}};
    for (const auto& c : cases) {
        owner->setParameter(0, c.volume);
        owner->setParameter(1, c.pan);
        // The factor 2 makes up for the pan, which gives each side one half at the centre. Volume
        // 1 with pan 0.25 gives 0.75 * 2 = 1.5 on the left and 0.25 * 2 = 0.5 on the right.
        const float g = c.volume * 2.0f;
        const float gainLeft = (1.0f - c.pan) * g, gainRight = c.pan * g;
        // Every length is tried and compared exactly, so a frame must come out the same wherever
        // it falls in the block. That holds only if the mixer forms the gain first and then
        // multiplies the sample by it; another order could round differently.
        for (int n = 1; n <= kMaxFrames; ++n) {
            // The fill of 9 lies outside anything the gains can produce, at most 2, so a frame
            // left unwritten cannot pass for a result.
            auto [left, right] = run(n, '=', 9.0f);
            auto [addLeft, addRight] = run(n, '+', 0.125f);
            for (int k = 0; k < n; ++k) {
                const float l = source.data[2 * k] * gainLeft, r = source.data[2 * k + 1] * gainRight;
                ASSERT_EQ(left[k], l) << c.volume << "/" << c.pan << " n " << n << " frame " << k;
                ASSERT_EQ(right[k], r) << c.volume << "/" << c.pan << " n " << n << " frame " << k;
                ASSERT_EQ(addLeft[k], 0.125f + l) << n << "/" << k;
                ASSERT_EQ(addRight[k], 0.125f + r) << n << "/" << k;
            }
        }
    }
}

TEST_F(OutputMixerTest, PanExtremesSilenceOneSideAndCentreKeepsTheVolume) {
    mixer.finalIn = &source;
    owner->setParameter(1, 0.0f);
    auto [left, right] = run(64, '=', 1.0f);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(right[k], 0.0f);
        // With pan at 0 the left side gets the full 2 * 0.8 = 1.6, the volume being the one from
        // SetUp().
        EXPECT_FLOAT_EQ(left[k], 1.6f * source.data[2 * k]) << "the left channel never takes the right source";
    }
    owner->setParameter(1, 0.5f);
    auto [centreLeft, centreRight] = run(64, '=', 1.0f);
    for (int k = 0; k < 64; ++k) {
        EXPECT_FLOAT_EQ(centreLeft[k], 0.8f * source.data[2 * k]);
        EXPECT_FLOAT_EQ(centreRight[k], 0.8f * source.data[2 * k + 1]);
    }
}

TEST_F(OutputMixerTest, ModulesRunInOrderAndHearRateAndParameterChanges) {
    // The run list follows the order of construction, because each module adds itself in its
    // constructor.
    CountingModule first(mixer), second(mixer);
    EXPECT_EQ(mixer.moduleCount(), 2);
    EXPECT_EQ(mixer.moduleAt(0), &first);
    EXPECT_EQ(mixer.moduleAt(1), &second);
    mixer.setSampleRate(48000);
    EXPECT_EQ(first.rate(), 48000);
    EXPECT_EQ(second.rate(), 48000);
    mixer.parameterChanged(7, 0.25f);
    EXPECT_EQ(second.lastIndex, 7);
    EXPECT_EQ(second.lastValue, 0.25f);
    std::vector<float> left(100), right(100);
    float* l = left.data();
    float* r = right.data();
    mixer.process(60, &l, &r, '=', 1);
    // The pointers are not set back between the calls, so these 40 frames follow the first 60 and
    // end at frame 100. Only the first call carries a tick, which makes the sum 1.
    mixer.process(40, &l, &r, '=', 0);
    EXPECT_EQ(first.frames, 100);
    EXPECT_EQ(second.ticks, 1);
    EXPECT_EQ(l, left.data() + 100);
}

TEST_F(OutputMixerTest, ProcessingSetsFlushToZero) {
    // Loads the processor's default floating-point control value, in which flush-to-zero is off,
    // so the bit seen afterwards must have been set by the mixer.
    _mm_setcsr(0x1F80);
    run(4, '=', 0.0f);
    // 0x9F80 is the default value plus the flush-to-zero bit 0x8000. The lowest six bits are
    // masked out because they are exception flags that ordinary arithmetic may raise.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, 0x9F80u & ~0x3Fu);
}

}  // namespace
