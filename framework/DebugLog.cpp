#include "framework/DebugLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/platform/win32.h"

namespace {

using namespace DebugLog;

// How a queued line is put together from its parts.
enum class Shape : uint8_t { text, nameText, nameIndex, nameIndexValue, nameIndexText, untraced };

// One line waiting for the writer. `sequence` says whose turn the slot is (a bounded queue after
// Dmitry Vyukov's): equal to the position a producer claims when free, that position + 1 once
// filled, position + kQueueLines once the writer has taken it.
struct Slot {
    std::atomic<size_t> sequence{0};
    Shape shape = Shape::text;
    int32_t stamp = 0;           // milliseconds since the start
    uint32_t droppedBefore = 0;  // lines dropped just before this one
    int32_t index = 0;
    double value = 0.0;
    int64_t count = 0;
    const char* name = nullptr;  // a literal of the library
    char text[kTextCapacity] = {};
};

Slot slots[kQueueLines];
std::atomic<size_t> tail{0};         // next position a producer claims
size_t head = 0;                     // next position the writer reads (under fileMutex)
std::atomic<uint32_t> dropped{0};    // lines dropped since the last one queued
std::atomic<bool> accepting{false};  // a file is open and below its size limit
std::atomic<DWORD> startTime{0};

// The file and everything the writer does; never taken by a line's producer.
std::mutex fileMutex;
FILE* file = nullptr;
size_t bytesWritten = 0;  // since the last start

// The writer thread's life, and the users of the log (instances).
std::mutex controlMutex;
std::condition_variable wake;  // with fileMutex
bool stopping = false;         // under fileMutex
std::thread writer;
int users = 0;
std::once_flag slotsNumbered;

// The file is written as text: on Windows each line ends in two bytes on disk.
#if defined(_WIN32)
constexpr size_t kLineEndExtra = 1;
#else
constexpr size_t kLineEndExtra = 0;
#endif

int32_t elapsed() { return static_cast<int32_t>(GetTickCount() - startTime.load(std::memory_order_relaxed)); }

// Claims a slot, or counts the line as dropped when the queue is full. Lock-free.
Slot* claim() {
    size_t position = tail.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[position % kQueueLines];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(sequence - position);
        if (lag == 0) {
            if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) return &slot;
        } else if (lag < 0) {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        } else {
            position = tail.load(std::memory_order_relaxed);
        }
    }
}

void publish(Slot& slot) {
    slot.sequence.store(slot.sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Queues one line whose parts fill sets; false when no file takes lines.
template <class Fill>
bool queue(Shape shape, Fill fill) {
    if (!accepting.load(std::memory_order_acquire)) return false;
    Slot* slot = claim();
    if (!slot) return true;
    slot->shape = shape;
    slot->stamp = elapsed();
    slot->droppedBefore = dropped.exchange(0, std::memory_order_relaxed);
    fill(*slot);
    publish(*slot);
    return true;
}

void copyText(Slot& slot, const char* text) {
    size_t length = 0;
    if (text)
        while (length + 1 < kTextCapacity && text[length]) ++length;
    std::memcpy(slot.text, text ? text : "", length);
    slot.text[length] = 0;
}

// The line's text after its stamp, cut to the text capacity as the callers' buffers always were.
void formatText(const Slot& slot, char (&out)[kTextCapacity]) {
    const char* name = slot.name ? slot.name : "";
    switch (slot.shape) {
        case Shape::text: std::snprintf(out, sizeof out, "%s", slot.text); break;
        case Shape::nameText: std::snprintf(out, sizeof out, "%s %s", name, slot.text); break;
        case Shape::nameIndex: std::snprintf(out, sizeof out, "%s %d", name, slot.index); break;
        case Shape::nameIndexValue: std::snprintf(out, sizeof out, "%s %d %f", name, slot.index, slot.value); break;
        case Shape::nameIndexText: std::snprintf(out, sizeof out, "%s %d %s", name, slot.index, slot.text); break;
        case Shape::untraced:
            if (slot.text[0])
                std::snprintf(out, sizeof out, "untraced %lld calls: %s", static_cast<long long>(slot.count),
                              slot.text);
            else std::snprintf(out, sizeof out, "untraced %lld calls", static_cast<long long>(slot.count));
            break;
    }
}

// Writes one stamped line unless the size limit is reached; the line that would pass it is
// replaced by the one saying that the log stops. Under fileMutex.
void emit(int32_t stamp, const char* text) {
    if (!file || !accepting.load(std::memory_order_relaxed)) return;
    char line[kTextCapacity + 16];
    int length = std::snprintf(line, sizeof line, "%10d:%s\n", stamp, text);
    static constexpr size_t kStopLineRoom = 96;
    if (bytesWritten + static_cast<size_t>(length) + kLineEndExtra + kStopLineRoom > kSizeLimit) {
        accepting.store(false, std::memory_order_release);
        length = std::snprintf(line, sizeof line, "%10d:the log stops here: it has reached its limit of %zu bytes\n",
                               stamp, kSizeLimit);
    }
    bytesWritten += std::fwrite(line, 1, static_cast<size_t>(length), file) + kLineEndExtra;
}

void noteDropped(int32_t stamp, uint32_t lines) {
    char note[kTextCapacity];
    std::snprintf(note, sizeof note, "dropped %u lines: they came faster than the log could write them", lines);
    emit(stamp, note);
}

// Writes every line queued so far, in order, and flushes; returns how many. Under fileMutex.
size_t drain() {
    const size_t first = head;
    for (;;) {
        Slot& slot = slots[head % kQueueLines];
        if (slot.sequence.load(std::memory_order_acquire) != head + 1) break;  // empty, or still being filled
        if (slot.droppedBefore) noteDropped(slot.stamp, slot.droppedBefore);
        char text[kTextCapacity];
        formatText(slot, text);
        emit(slot.stamp, text);
        slot.sequence.store(head + kQueueLines, std::memory_order_release);
        ++head;
    }
    // Lines dropped after the last one queued are told now rather than with a next line that
    // may never come.
    const uint32_t lost = dropped.exchange(0, std::memory_order_relaxed);
    if (lost) noteDropped(elapsed(), lost);
    if ((head != first || lost) && file) std::fflush(file);
    return head - first;
}

void run() {
    std::unique_lock<std::mutex> lock(fileMutex);
    // A burst that filled a good part of the queue is followed up at once, not after the pause.
    for (size_t lines = 0; !stopping;) {
        if (lines < kQueueLines / 4) {
            wake.wait_for(lock, std::chrono::milliseconds(kFlushMilliseconds));
        } else {
            lock.unlock();  // a flush or a start waiting for the file gets its turn
            std::this_thread::yield();
            lock.lock();
        }
        lines = drain();
    }
    drain();
}

void numberSlots() {
    for (size_t i = 0; i < kQueueLines; ++i) slots[i].sequence.store(i, std::memory_order_relaxed);
}

// Stops the writer thread; under controlMutex.
void stopWriter() {
    if (!writer.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(fileMutex);
        stopping = true;
    }
    wake.notify_all();
    writer.join();
    stopping = false;
}

// At the end of the process, or when Windows frees the DLL: the writer stops and the file closes.
// On Windows a writer still running here means instances were never closed; it cannot be joined
// under the loader's lock (and at the process's end Windows has already stopped it), so it is let
// go, and the file it may be using is left open.
struct StopAtUnload {
    ~StopAtUnload() {
#if defined(_WIN32)
        if (writer.joinable()) {
            writer.detach();
            return;
        }
#else
        const std::lock_guard<std::mutex> control(controlMutex);
        stopWriter();
#endif
        const std::lock_guard<std::mutex> lock(fileMutex);
        drain();
        accepting.store(false);
        if (file) std::fclose(file);
        file = nullptr;
    }
} stopAtUnload;

}  // namespace

namespace DebugLog {

void start() {
    std::call_once(slotsNumbered, numberSlots);
    const std::lock_guard<std::mutex> control(controlMutex);
    {
        const std::lock_guard<std::mutex> lock(fileMutex);
        accepting.store(false, std::memory_order_release);
        drain();  // lines of the earlier start go to its file, which is emptied now
        if (file) std::fclose(file);
        file = std::fopen("debug.log", "w");
        startTime.store(GetTickCount(), std::memory_order_relaxed);
        bytesWritten = 0;
        dropped.store(0, std::memory_order_relaxed);
        if (file) {
            char line[48];
            const int length = std::snprintf(line, sizeof line, "%10d--Debug Start--\n", elapsed());
            bytesWritten = std::fwrite(line, 1, static_cast<size_t>(length), file) + kLineEndExtra;
            std::fflush(file);
            accepting.store(true, std::memory_order_release);
        }
    }
    ++users;
    // Without a thread (the system refused one) lines wait in the queue, dropped when it is full,
    // until a flush or an instance's close writes them.
    if (!writer.joinable()) {
        try {
            writer = std::thread(run);
        } catch (const std::system_error&) {}
    }
}

void finish() {
    const std::lock_guard<std::mutex> control(controlMutex);
    flush();
    if (users > 0 && --users == 0) stopWriter();
}

void flush() {
    const std::lock_guard<std::mutex> lock(fileMutex);
    drain();
}

bool write(const char* text) {
    return queue(Shape::text, [&](Slot& slot) { copyText(slot, text); });
}

bool write(const char* name, const char* text) {
    return queue(Shape::nameText, [&](Slot& slot) {
        slot.name = name;
        copyText(slot, text);
    });
}

bool write(const char* name, int32_t index) {
    return queue(Shape::nameIndex, [&](Slot& slot) {
        slot.name = name;
        slot.index = index;
    });
}

bool write(const char* name, int32_t index, double value) {
    return queue(Shape::nameIndexValue, [&](Slot& slot) {
        slot.name = name;
        slot.index = index;
        slot.value = value;
    });
}

bool write(const char* name, int32_t index, const char* text) {
    return queue(Shape::nameIndexText, [&](Slot& slot) {
        slot.name = name;
        slot.index = index;
        copyText(slot, text);
    });
}

bool writeUntraced(int64_t calls, const char* text) {
    return queue(Shape::untraced, [&](Slot& slot) {
        slot.count = calls;
        copyText(slot, text);
    });
}

}  // namespace DebugLog
