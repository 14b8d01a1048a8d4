// A MIDI message stamped with the time it arrived, and the queue that carries such messages from
// one producer thread (a MIDI input, the window's keyboard) to the audio thread. The queue has a
// fixed capacity, allocates only when it is made and takes no lock: each side moves its own index
// with a release store, and reads the other's with an acquire load.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct TimedMidi {
    int64_t arrival = 0;   // steady clock, nanoseconds
    uint8_t data[3] = {};  // status and up to two data bytes
};

class EventQueue {
public:
    // Room for capacity messages (rounded up to a power of two).
    explicit EventQueue(size_t capacity = 1024) : mask(roundUp(capacity) - 1), slots(new TimedMidi[mask + 1]) {}
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Producer side. False when the queue is full: the message is dropped.
    bool push(const TimedMidi& message) {
        const size_t write = writeIndex.load(std::memory_order_relaxed);
        if (write - readIndex.load(std::memory_order_acquire) > mask) return false;
        slots[write & mask] = message;
        writeIndex.store(write + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when nothing is waiting.
    bool pop(TimedMidi& message) {
        const size_t read = readIndex.load(std::memory_order_relaxed);
        if (read == writeIndex.load(std::memory_order_acquire)) return false;
        message = slots[read & mask];
        readIndex.store(read + 1, std::memory_order_release);
        return true;
    }
    // The oldest waiting message, left in the queue; null when there is none. Consumer side.
    const TimedMidi* peek() const {
        const size_t read = readIndex.load(std::memory_order_relaxed);
        if (read == writeIndex.load(std::memory_order_acquire)) return nullptr;
        return &slots[read & mask];
    }

    size_t capacity() const { return mask + 1; }

private:
    static size_t roundUp(size_t n) {
        size_t size = 2;
        while (size < n) size *= 2;
        return size;
    }

    const size_t mask;                   // capacity - 1
    std::unique_ptr<TimedMidi[]> slots;  // the ring
    // Free-running counts of messages written and read, each on its own cache line.
    alignas(64) std::atomic<size_t> writeIndex{0};
    alignas(64) std::atomic<size_t> readIndex{0};
};
