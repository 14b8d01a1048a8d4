// The queue that carries MIDI from an input thread to the audio thread. Built with
// -DBRISKLET_SANITIZE=thread the threaded case must stay quiet.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tools/play/EventQueue.h"

namespace {

TimedMidi message(int64_t n) {
    TimedMidi m;
    m.arrival = n;
    m.data[0] = 0x90;
    m.data[1] = static_cast<uint8_t>(n & 0x7F);
    m.data[2] = static_cast<uint8_t>((n >> 7) & 0x7F);
    return m;
}

}  // namespace

TEST(EventQueue, AFullQueueDropsTheNewestAndKeepsTheRestInOrder) {
    EventQueue queue(5);  // rounded up to 8
    ASSERT_EQ(queue.capacity(), 8u);
    for (int round = 0; round < 3; ++round) {  // the indices wrap around the ring
        for (int n = 0; n < 8; ++n) EXPECT_TRUE(queue.push(message(n)));
        EXPECT_FALSE(queue.push(message(99)));
        TimedMidi m;
        for (int n = 0; n < 8; ++n) {
            ASSERT_NE(queue.peek(), nullptr);
            EXPECT_EQ(queue.peek()->arrival, n);
            ASSERT_TRUE(queue.pop(m));
            EXPECT_EQ(m.arrival, n);
        }
        EXPECT_FALSE(queue.pop(m));
        EXPECT_EQ(queue.peek(), nullptr);
    }
}

TEST(Threads, EventQueueCarriesEveryMessageInOrderFromOneThreadToAnother) {
    constexpr int64_t kMessages = 200000;
    EventQueue queue(64);  // small, so the producer often finds it full
    std::thread producer([&] {
        for (int64_t n = 0; n < kMessages;)
            if (queue.push(message(n))) ++n;
            else std::this_thread::yield();
    });
    std::vector<int64_t> mismatches;
    int64_t expected = 0;
    TimedMidi m;
    while (expected < kMessages) {
        if (!queue.pop(m)) {
            std::this_thread::yield();
            continue;
        }
        const TimedMidi want = message(expected);
        if (m.arrival != expected || m.data[1] != want.data[1] || m.data[2] != want.data[2])
            mismatches.push_back(expected);
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " messages changed, the first at " << mismatches[0];
    EXPECT_FALSE(queue.pop(m));
}
