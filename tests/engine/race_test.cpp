// One thread renders while another automates every parameter and switches programs, as a host's
// audio and user-interface threads do. Built with -DBRISKLET_SANITIZE=thread this must stay quiet;
// in any build the sound must stay finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "Rig.h"

TEST(Threads, AutomationAndProgramChangesWhileRendering) {
    rig::Instrument synth;
    std::atomic<bool> done{false};
    std::atomic<int> changes{0};
    std::thread gui([&] {
        unsigned seed = 1;
        for (int i = 0; !done.load(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const int index = static_cast<int>(seed >> 16) % synth->getParamCount();
            synth->setParameter(index, static_cast<float>((seed >> 8) & 0xFF) / 255.0f);
            if (i % 50 == 0) synth->setProgram(i / 50 % 11);
            changes.store(i + 1, std::memory_order_relaxed);
        }
    });

    bool finite = true;
    for (int b = 0; b < 1500; ++b) {
        if (b % 20 == 0) {
            for (int n : {48, 55, 60, 64}) synth.midi(0x90, n + b % 12, 100);
        } else if (b % 20 == 10) {
            for (int n : {48, 55, 60, 64}) synth.midi(0x80, n + (b - 10) % 12, 0);
            synth.midi(0xE0, 0, b % 128);
        }
        auto out = synth.render(512);
        for (int i = 0; i < 512; ++i) finite = finite && std::isfinite(out.left[i]) && std::isfinite(out.right[i]);
    }
    done.store(true);
    gui.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(changes.load(), 1000);  // the two threads really overlapped
}

// With the editor open, the audio thread's MIDI controllers reach the editor's controls while
// the user-interface thread idles and redraws them.
TEST(Threads, MidiControllersWhileTheEditorRedraws) {
    rig::Instrument synth;
    AEffect* effect = synth->getAeffect();
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f), 1);  // offscreen
    std::atomic<bool> done{false};
    std::atomic<int> idles{0};
    std::thread gui([&] {
        for (int i = 0; !done.load(); ++i) {
            effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
            if (i % 25 == 0) synth->setProgram(i / 25 % 11);
            idles.store(i + 1, std::memory_order_relaxed);
        }
    });
    // At least 400 blocks, and on until the editor's thread has had its turns as well.
    for (int b = 0; b < 400 || (idles.load() <= 50 && b < 1000000); ++b) {
        for (int controller = 20; controller <= 44; ++controller) synth.midi(0xB0, controller, (b * 7 + controller) % 128);
        synth.render(256);
    }
    done.store(true);
    gui.join();
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_GT(idles.load(), 50);  // the two threads really overlapped
}
