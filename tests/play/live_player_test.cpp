// The audio thread's side of play, offline: messages stamped on arrival reach the plug-in at the
// frame of the next block that matches their arrival, in frame order across the inputs. Checked
// against the plug-in fed the same messages by hand at the expected frames: the same samples.
#include <gtest/gtest.h>

#include <cmath>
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

// JACK's MIDI comes with its block at its frames: it plays in that block, at those frames, also
// when the block is longer than the plug-in takes and is played in parts.
TEST_F(LiveMessages, FramedMessagesPlayInTheirOwnBlockAtTheirFrames) {
    auto host = load();
    LiveSettings settings;
    settings.maxBlock = kBlock;
    LivePlayer player(*host, nullptr, {}, settings);
    player.start();
    std::vector<float> left(kBlocks * kBlock), right(left.size());
    const FramedMidi framed[] = {{100, {0x90, 60, 100}}, {700, {0x90, 64, 100}}, {1023, {0x90, 67, 100}}};
    for (int b = 0; b < kBlocks / 2; ++b)  // blocks of 1024 frames
        player.render(&left[b * 2 * kBlock], &right[b * 2 * kBlock], 2 * kBlock, blockTime(2 * b),
                      b == 1 ? framed : nullptr, b == 1 ? 3 : 0);
    const std::vector<float> want = byHand({{2, 100, 60}, {3, 700 - kBlock, 64}, {3, 1023 - kBlock, 67}});
    EXPECT_GT(*std::max_element(want.begin(), want.end()), 0.01f);
    EXPECT_EQ(left, want);
    EXPECT_TRUE(player.heldNotes().has(60) && player.heldNotes().has(64) && player.heldNotes().has(67));
    EXPECT_FALSE(player.heldNotes().has(61));
}

// A note at frame 1000, released at 3000, then two seconds of tail: the song is over at 91200, in
// the block that ends at 91648 (179 blocks of 512).
TEST_F(LiveMessages, ASongEndsAfterItsTailOrStartsAgainWithLoop) {
    Song song;
    song.tempos.push_back({0, 120});
    song.events.push_back({1000, -1, {0x90, 60, 100}});
    song.events.push_back({3000, -1, {0x80, 60, 0}});
    song.lastNoteFrame = 3000;
    constexpr int kEnd = 179 * kBlock;
    for (bool loop : {false, true}) {
        auto host = load();
        LiveSettings settings;
        settings.maxBlock = kBlock;
        settings.loop = loop;
        LivePlayer player(*host, &song, {}, settings);
        player.start();
        std::vector<float> left(2 * kEnd), right(left.size());
        for (int b = 0; b < 2 * 179; ++b) {
            EXPECT_EQ(player.songFinished(), !loop && b >= 179) << "block " << b << (loop ? " with loop" : "");
            player.render(&left[b * kBlock], &right[b * kBlock], kBlock, blockTime(b));
        }
        auto firstAudible = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                if (std::fabs(left[i]) > 1e-4f) return i;
            return to;
        };
        const size_t first = firstAudible(0, kEnd);
        EXPECT_GE(first, 1000u);
        EXPECT_LE(first, 1300u);
        EXPECT_EQ(firstAudible(kEnd - 4410, kEnd), size_t(kEnd)) << "the first pass has died away";
        const size_t again = firstAudible(kEnd, left.size());
        if (!loop) {
            EXPECT_EQ(again, left.size()) << "no second pass";
        } else {
            // The same note from the start, up to a control tick's phase later or earlier.
            EXPECT_NEAR(double(again - kEnd), double(first), 89.0);
        }
    }
}

}  // namespace
