// The module instance handle of the library that holds this code, kept when Windows loads it.
#include "host/platform/win32.h"

namespace {
HINSTANCE loadedInstance = nullptr;  // set by DllMain; stays null in a program that links this code
void (*unloadHook)() = nullptr;      // see platform::setUnloadHook
}  // namespace

void platform::setUnloadHook(void (*hook)()) { unloadHook = hook; }

// The loader may call in on a stack that is only 4-byte aligned.
extern "C" __attribute__((force_align_arg_pointer)) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                                                                        LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) loadedInstance = instance;
    // A null `reserved` on detach: FreeLibrary, not the end of the process.
    if (reason == DLL_PROCESS_DETACH && !reserved && unloadHook) unloadHook();
    return TRUE;
}

HINSTANCE currentModuleInstance() {
    if (loadedInstance) return loadedInstance;
    // Linked into a program rather than a DLL: the module that contains this function.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&currentModuleInstance), &module);
    return module;
}
