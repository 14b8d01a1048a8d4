// Entry points of the probe library: resource look-ups made from inside a loaded shared object.
#include "host/platform/win32.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// Size of FXP resource `id` found in the loaded module called `moduleName`, or -1.
PROBE_EXPORT int probeResourceSize(const char* moduleName, int id) {
    const HMODULE module = GetModuleHandleA(moduleName);
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "FXP");
    return resource ? static_cast<int>(SizeofResource(module, resource)) : -1;
}

PROBE_EXPORT HINSTANCE probeInstance() { return currentModuleInstance(); }
