// Message boxes: the real one, unless a test has set a hook.
#include <atomic>

#include "host/platform/win32.h"

namespace {
std::atomic<platform::MessageBoxHook> messageBoxHook{nullptr};
}

void platform::setMessageBoxHook(MessageBoxHook hook) { messageBoxHook.store(hook, std::memory_order_relaxed); }

#undef MessageBoxA
int brisklet_MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (const platform::MessageBoxHook hook = messageBoxHook.load(std::memory_order_relaxed))
        return hook(text ? text : "", caption ? caption : "");
    return MessageBoxA(owner, text, caption, type);
}
