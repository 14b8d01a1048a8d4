// play's audio callback allocates nothing: every operator new of this program is counted (the
// plug-in's too, loaded into it), and the count must not move while the player drains its queues
// and renders, with live messages and a song that loops.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/CountingAllocator.h"
#include "tests/support/TempFolder.h"
#include "tools/PluginHost.h"
#include "tools/play/LivePlayer.h"

TEST(LivePlaying, AllocatesNothing) {
    support::TempFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);  // debug.log lands there
    std::string error;
    auto host = PluginHost::load(BRISKLET_PLUGIN, error);
    std::filesystem::current_path(previous);
    ASSERT_NE(host, nullptr) << error;
    host->dispatch(effSetProgram, 0, 8);  // echo and chorus on

    Song song;
    song.tempos = {{0, 120}, {20000, 90}};
    for (int i = 0; i < 8; ++i) {
        song.events.push_back({i * 3000, -1, {0x90, static_cast<uint8_t>(48 + i * 3), 100}});
        song.events.push_back({i * 3000 + 2000, -1, {0x80, static_cast<uint8_t>(48 + i * 3), 0}});
    }
    song.lastNoteFrame = 23000;
    EventQueue queues[2];
    LiveSettings settings;
    settings.maxBlock = 256;
    settings.tailSeconds = 0.5;
    settings.loop = true;
    LivePlayer player(*host, &song, {&queues[0], &queues[1]}, settings);
    player.start();
    float left[512], right[512];
    int64_t now = 0;
    auto play = [&](int blocks) {
        for (int b = 0; b < blocks; ++b, now += 11'609'977) {  // 512 frames at 44.1 kHz, cut in two
            const uint8_t note = static_cast<uint8_t>(60 + b % 12);
            queues[b % 2].push({now - 5'000'000, {0x90, note, 90}});
            queues[(b + 1) % 2].push({now - 1'000'000, {0x80, static_cast<uint8_t>(note - 3), 0}});
            // And JACK's MIDI at its frames, on both sides of the cut.
            const FramedMidi framed[2] = {{100, {0x90, 72, 80}}, {400, {0x80, 72, 0}}};
            player.render(left, right, 512, now, framed, 2);
        }
    };
    play(50);  // first use of everything, outside the count
    const long before = support::allocations.load();
    ASSERT_GT(before, 0);  // the counter sees the loading
    play(1000);            // about 12 s, the song looped several times
    EXPECT_EQ(support::allocations.load() - before, 0);
}
