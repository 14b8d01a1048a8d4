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

// On Windows the settings file stays beside the DLL, wherever the DLL is.
std::string platform::userSettingsCopy(const char*) { return {}; }

// Windows reads and writes the profile itself, key by key.
void platform::readProfileInts(LPCSTR section, const LPCSTR* keys, const INT* defaults, INT* values, int count,
                               LPCSTR fileName) {
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<INT>(GetPrivateProfileIntA(section, keys[i], defaults[i], fileName));
}

BOOL platform::writeProfileStrings(LPCSTR section, const LPCSTR* keys, const LPCSTR* values, int count,
                                   LPCSTR fileName) {
    BOOL written = TRUE;
    for (int i = 0; i < count; ++i)
        if (!WritePrivateProfileStringA(section, keys[i], values[i], fileName)) written = FALSE;
    return written;
}
