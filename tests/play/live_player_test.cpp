// The audio thread's side of play, offline: messages stamped on arrival reach the plug-in at the
// frame of the next block that matches their arrival, in frame order across the inputs. Checked
// against the plug-in fed the same messages by hand at the expected frames: the same samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/PluginHost.h"
#include "tools/play/LivePlayer.h"

namespace {

constexpr double kRate = 44100;
// Long blocks, cut by the plug-in into sub-blocks of 88 frames after which it applies what fell
// in them: a message one frame off across a boundary sounds a sub-block off.
constexpr int kBlock = 512;
constexpr int kBlocks = 12;
constexpr int64_t kStart = 1'000'000'000;  // steady clock of the first block, ns

// When the device asks for block b.
int64_t blockTime(int b) { return kStart + static_cast<int64_t>(b * kBlock * 1e9 / kRate); }

struct Arrival {
    int queue;      // which input
    int block;      // arrived while block `block` played (after it was asked for)
    double frames;  // this far into it
    uint8_t note;
};

struct Expected {
    int block;  // handed to the plug-in with this block
    int delta;  // at this frame of it
    uint8_t note;
};

class LiveMessages : public testing::Test {
protected:
    std::unique_ptr<PluginHost> load() {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);  // debug.log and the settings file land there
        std::string error;
        auto host = PluginHost::load(BRISKLET_PLUGIN, error);
        std::filesystem::current_path(previous);
        EXPECT_NE(host, nullptr) << error;
        return host;
    }

    std::vector<float> live(const std::vector<Arrival>& arrivals) {
        auto host = load();
        EventQueue queues[2];
        LiveSettings settings;
        settings.maxBlock = kBlock;
        LivePlayer player(*host, nullptr, {&queues[0], &queues[1]}, settings);
        player.start();
        std::vector<float> left(kBlocks * kBlock), right(left.size());
        for (int b = 0; b < kBlocks; ++b) {
            // What arrived while the previous block played is in the queues when this one is asked for.
            for (const Arrival& a : arrivals)
                if (a.block == b - 1)
                    queues[a.queue].push(
                        {blockTime(a.block) + static_cast<int64_t>(a.frames * 1e9 / kRate), {0x90, a.note, 100}});
            player.render(&left[b * kBlock], &right[b * kBlock], kBlock, blockTime(b));
        }
        return left;
    }

    std::vector<float> byHand(const std::vector<Expected>& expected) {
        auto host = load();
        AEffect* effect = host->effect();
        host->resume(kRate, kBlock);
        std::vector<float> left(kBlocks * kBlock), right(left.size());
        for (int b = 0; b < kBlocks; ++b) {
            struct {
                VstInt32 numEvents;
                VstIntPtr reserved;
                VstEvent* events[8];
            } list{};
            VstMidiEvent events[8]{};
            for (const Expected& e : expected) {
                if (e.block != b) continue;
                VstMidiEvent& m = events[list.numEvents];
                m.type = kVstMidiType;
                m.byteSize = sizeof m;
                m.deltaFrames = e.delta;
                m.midiData[0] = char(0x90), m.midiData[1] = char(e.note), m.midiData[2] = 100;
                list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&m);
            }
            if (list.numEvents) host->dispatch(effProcessEvents, 0, 0, &list);
            float* out[2] = {&left[b * kBlock], &right[b * kBlock]};
            effect->processReplacing(effect, nullptr, out, kBlock);
            host->advanceTransport(kBlock);
        }
        return left;
    }

    support::TempFolder folder;
};

TEST_F(LiveMessages, PlayOneBlockLaterAtTheFrameOfTheirArrival) {
    const struct {
        const char* what;
        std::vector<Arrival> arrivals;
        std::vector<Expected> expected;
    } cases[] = {
        // Frames 0 to 88 are applied after the first sub-block, 89 to 176 after the second.
        {"the last frame of a sub-block", {{0, 2, 88.9, 60}}, {{3, 88, 60}}},
        {"the next sub-block", {{0, 2, 89.2, 60}}, {{3, 89, 60}}},
        {"the last frame of the second", {{0, 2, 176.6, 60}}, {{3, 176, 60}}},
        {"two inputs, in frame order",
         {{0, 4, 300, 64}, {1, 4, 10, 60}, {0, 4, 301, 67}},
         {{5, 10, 60}, {5, 300, 64}, {5, 301, 67}}},
        {"late and early, kept in the block", {{0, 6, -200, 60}, {0, 6, 511.9, 64}}, {{7, 0, 60}, {7, 511, 64}}},
    };
    for (const auto& c : cases) {
        const std::vector<float> got = live(c.arrivals), want = byHand(c.expected);
        EXPECT_GT(*std::max_element(want.begin(), want.end()), 0.01f) << c.what << ": the notes sound";
        EXPECT_EQ(got, want) << c.what;
    }
}

}  // namespace
