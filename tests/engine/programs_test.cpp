// Every factory program, loaded from the built plug-in the way a host loads it (the library, the
// entry point, the dispatcher), plays a chord: finite samples, audible, and the programs sound different.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/vst2/aeffect.h"
#include "tests/support/EventList.h"
#include "tools/PluginLibrary.h"
#include "tests/support/TestHost.h"

namespace {

struct ChordSamples {
    std::vector<float> left, right;
};

// Plays 1.5 s in 150 blocks of 441 frames. The keys go down before the first block and up at frame
// 44100, which is exactly 100 blocks, so the comparison with done hits it; the last half second
// holds the release.
ChordSamples playChord(AEffect* effect) {
    const int keys[4] = {48, 55, 60, 64};
    auto send = [&](int status, int velocity) {
        support::EventList events;
        for (int key : keys) events.midi(0, status, key, velocity);
        effect->dispatcher(effect, effProcessEvents, 0, 0, events.get(), 0);
    };
    ChordSamples out{std::vector<float>(66150), std::vector<float>(66150)};
    for (int done = 0; done < 66150; done += 441) {
        if (done == 0) send(0x90, 100);
        if (done == 44100) send(0x80, 0);
        // The plug-in writes straight into the result at the current offset, so the blocks join
        // without copying.
        float* channels[2] = {out.left.data() + done, out.right.data() + done};
        effect->processReplacing(effect, nullptr, channels, 441);
    }
    return out;
}

}  // namespace

TEST(FactoryPrograms, EachPlaysAChord) {
    PluginLibrary library;
    ASSERT_TRUE(library.open(BRISKLET_PLUGIN_PATH)) << library.error();
    const PluginEntry entry = library.entry();
    ASSERT_NE(entry, nullptr);
    support::currentHost().setTempo(120);

    std::vector<double> levels;
    for (int program = 0; program <= 10; ++program) {
        // Each program gets its own instance, so no voice or echo of the previous chord can leak
        // into its level.
        AEffect* effect = entry(&support::hostCallback);
        ASSERT_NE(effect, nullptr);
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0);
        effect->dispatcher(effect, effSetProgram, 0, program, nullptr, 0);
        const ChordSamples chord = playChord(effect);
        // The samples are in the test's own vectors, so they can still be measured after the
        // instance is closed.
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);

        bool finite = true;
        double sum = 0;
        for (size_t i = 0; i < chord.left.size(); ++i) {
            finite = finite && std::isfinite(chord.left[i]) && std::isfinite(chord.right[i]);
            sum += static_cast<double>(chord.left[i]) * chord.left[i] + static_cast<double>(chord.right[i]) * chord.right[i];
        }
        const double rms = std::sqrt(sum / (2.0 * static_cast<double>(chord.left.size())));
        EXPECT_TRUE(finite) << "program " << program;
        EXPECT_GT(rms, 1e-3) << "program " << program;
        levels.push_back(rms);
    }
    // The images were really loaded: the programs do not all sound like the defaults.
    int differing = 0;
    // Program 0 is the yardstick and never counts as different from itself, so five of the other
    // ten have to be off by more than 0.1 percent.
    for (double level : levels) differing += std::fabs(level - levels[0]) > 1e-3 * levels[0];
    EXPECT_GE(differing, 5);
    // The instances run code from the library, so it is unloaded only after the last one has been
    // closed.
    library.close();
}
