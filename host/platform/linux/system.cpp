// Message boxes and the tick count.
#include <time.h>

#include <atomic>
#include <cstdio>

#include "host/platform/win32.h"

namespace {
// Null means no hook is set. Only the pointer itself passes between threads, so relaxed ordering
// is enough.
std::atomic<platform::MessageBoxHook> messageBoxHook{nullptr};
}

void platform::setMessageBoxHook(MessageBoxHook hook) { messageBoxHook.store(hook, std::memory_order_relaxed); }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    if (!text) text = "";
    if (!caption) caption = "";
    // Loaded once into a local, so that the hook tested is also the hook called. Its result
    // becomes the box's answer.
    if (const platform::MessageBoxHook hook = messageBoxHook.load(std::memory_order_relaxed)) return hook(text, caption);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps after 49.7 days, as on Windows.
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
