// Playing never allocates: every operator new in this binary is counted, and the count must not
// move while the instrument renders notes, bends and controller changes.
#include <gtest/gtest.h>

#include "Rig.h"
#include "tests/support/CountingAllocator.h"

TEST(Playing, AllocatesNothing) {
    rig::Instrument synth;
    synth->setProgram(8);  // echo and chorus on
    float left[512], right[512];
    float* channels[2] = {left, right};
    support::EventList events;
    auto play = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            const int note = 48 + (b * 7) % 24;
            events.clear();
            if (b % 4 == 0) {
                events.midi(0, 0x90, note, 100);
                events.midi(100, 0x80, note - 5, 0);
                events.midi(200, 0xE0, 0, b % 128);
                events.midi(300, 0xB0, 7, 60 + b % 60);
            }
            synth->processEvents(events.get());
            synth->processReplacing(nullptr, channels, 512);
        }
    };
    play(100);  // first use of everything, outside the count
    const long before = support::allocations.load();
    ASSERT_GT(before, 0);  // the counter sees the construction
    play(2000);            // about 23 s of audio
    EXPECT_EQ(support::allocations.load() - before, 0);
}
