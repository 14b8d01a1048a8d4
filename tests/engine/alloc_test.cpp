// Playing never allocates: every operator new in this binary is counted, and the count must not
// move while the instrument renders notes, bends and controller changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Rig.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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
    const long before = allocations.load();
    ASSERT_GT(before, 0);  // the counter sees the construction
    play(2000);  // about 23 s of audio
    EXPECT_EQ(allocations.load() - before, 0);
}
