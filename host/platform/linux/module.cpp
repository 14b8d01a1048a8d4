// Module handles, module file names and embedded resources. A module handle is the load base of a
// shared object or of the main program: the address at which its first segment is mapped, the same
// value dladdr reports for any address inside it.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/platform/resources.h"
#include "host/platform/win32.h"

namespace {

HMODULE moduleOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

// Full path of the main program, resolved through /proc.
std::string mainProgramPath() {
    char path[PATH_MAX];
    return realpath("/proc/self/exe", path) ? std::string(path) : std::string();
}

// Calls visit(handle, path) for every loaded module, the main program first, until it returns true.
template <typename Visit>
void forEachModule(Visit visit) {
    struct Walk {
        Visit& visit;
        bool first;
    } walk{visit, true};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            Walk& walk = *static_cast<Walk*>(data);
            const bool mainProgram = walk.first;
            walk.first = false;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
                const HMODULE handle =
                    moduleOf(reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
                if (!handle) return 0;
                std::string path = mainProgram ? mainProgramPath() : std::string(info->dlpi_name ? info->dlpi_name : "");
                return walk.visit(handle, path) ? 1 : 0;
            }
            return 0;
        },
        &walk);
}

const char* baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

const platform::Resource* asResource(HRSRC resource) {
    return reinterpret_cast<const platform::Resource*>(resource);
}

// As on Windows: integer types match by number, named types by name without regard to case.
bool sameType(LPCSTR a, LPCSTR b) {
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return strcasecmp(a, b) == 0;
}

}  // namespace

// Where several loaded modules have the name (the VST 2 library and a bundle's copy of it in one
// host), the one this code is in wins, so that each finds its own resources.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    std::string wanted = moduleName ? moduleName : "";
    if (moduleName && !std::strchr(moduleName, '.')) wanted += ".so";
    const HMODULE own = currentModuleInstance();
    HMODULE found = nullptr;
    forEachModule([&](HMODULE handle, const std::string& path) {
        if (moduleName && wanted != baseName(path)) return false;
        if (!found || handle == own) found = handle;
        return !moduleName || handle == own;
    });
    return found;
}

namespace {
// Full path of a loaded module, resolved against the current folder; empty when not loaded.
std::string resolvedPathOf(HMODULE module) {
    std::string found;
    forEachModule([&](HMODULE handle, const std::string& path) {
        if (module && handle != module) return false;
        char resolved[PATH_MAX];
        found = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
        return true;
    });
    return found;
}

// A host may load this module by a relative path and change folder later, so its own path is
// resolved once, while the library is being loaded.
const std::string& ownModulePath() {
    static const std::string path = resolvedPathOf(currentModuleInstance());
    return path;
}
[[maybe_unused]] const bool ownModulePathResolvedAtLoad = !ownModulePath().empty();
}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (!fileName || size == 0) return 0;
    const std::string found = module && module == currentModuleInstance() ? ownModulePath() : resolvedPathOf(module);
    if (found.empty()) {
        fileName[0] = 0;
        return 0;
    }
    // Like Windows: a path that does not fit is cut, terminated, and the full size is returned.
    const size_t length = found.size() < size ? found.size() : size - 1;
    std::memcpy(fileName, found.data(), length);
    fileName[length] = 0;
    return found.size() < size ? static_cast<DWORD>(length) : size;
}

HINSTANCE currentModuleInstance() {
    static const char marker = 0;
    return moduleOf(&marker);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!module) module = GetModuleHandleA(nullptr);
    // Only integer ids are kept, and only the module holding the table has them.
    if (!module || !name || !type || !IS_INTRESOURCE(name)) return nullptr;
    if (module != moduleOf(platform::embeddedResources)) return nullptr;
    const auto id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    for (const platform::Resource* entry = platform::embeddedResources; entry->type; ++entry)
        if (entry->id == id && sameType(entry->type, type))
            return reinterpret_cast<HRSRC>(const_cast<platform::Resource*>(entry));
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? const_cast<unsigned char*>(asResource(resource)->bytes) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? asResource(resource)->size : 0; }
