// Loads a plug-in library the way a host on this platform does: dlopen and dlsym on Linux,
// LoadLibraryA and GetProcAddress on Windows. The command-line host and the tests load through it.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "host/vst2/aeffect.h"

#if defined(_WIN32)
inline constexpr const char* kLibraryExtension = ".dll";
#else
inline constexpr const char* kLibraryExtension = ".so";
#endif
#if defined(_WIN32) && !defined(_WIN64)
inline constexpr const char* kEntrySymbol = "main";  // a 32-bit Windows host's only entry point
#else
inline constexpr const char* kEntrySymbol = "VSTPluginMain";  // looked up before main
#endif

using PluginEntry = AEffect*(VSTCALL*)(audioMasterCallback);

class PluginLibrary {
public:
    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library; false (with error() saying why) when it cannot be loaded.
    bool open(const std::string& path) {
#if defined(_WIN32)
        handle = LoadLibraryA(path.c_str());
        if (!handle) lastError = "LoadLibraryA failed with error " + std::to_string(GetLastError());
#else
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) lastError = dlerror();
#endif
        return handle != nullptr;
    }
    bool isOpen() const { return handle != nullptr; }

    // The exported symbol, or null.
    void* symbol(const char* name) const {
        if (!handle) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(handle, name));
#else
        return dlsym(handle, name);
#endif
    }
    PluginEntry entry(const char* name = kEntrySymbol) const { return reinterpret_cast<PluginEntry>(symbol(name)); }

    // Unloads it (FreeLibrary, dlclose); a library that is not closed stays loaded.
    void close() {
        if (!handle) return;
#if defined(_WIN32)
        FreeLibrary(handle);
#else
        dlclose(handle);
#endif
        handle = nullptr;
    }
    // Forgets the handle and leaves the library loaded until the process ends.
    void release() { handle = nullptr; }

    const std::string& error() const { return lastError; }

private:
#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    std::string lastError;
};
