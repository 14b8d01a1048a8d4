// The handful of Win32 calls the framework makes. On Windows they are the real API; on Linux
// host/platform/linux provides implementations with the same meaning.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>

// The plug-in's message boxes go through the platform layer, which shows the real one unless a
// test has set a hook: a box under a test would block on a display or fail without one.
int brisklet_MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBoxA brisklet_MessageBoxA

namespace platform {
// One function for DllMain to call when the DLL is freed (not at process exit, when the system
// tidies up by itself): the toolkit unregisters its window class there. Null: nothing.
void setUnloadHook(void (*hook)());
}  // namespace platform
#else

#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using UINT = unsigned int;
using INT = int;
using LPCSTR = const char*;
using LPSTR = char*;
using HWND = void*;
using HGLOBAL = void*;
using LPVOID = void*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HRSRC__;
using HRSRC = HRSRC__*;

#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<uint16_t>(id))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEA(2)
constexpr UINT MB_OK = 0;
constexpr int IDOK = 1;

// The loaded library whose file name is moduleName (".so" appended when it has no extension),
// or null. A null name gives the main program.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// Resources embedded in a module, found by integer id (MAKEINTRESOURCEA) and by type: a name
// (without regard to case) or an integer type such as RT_BITMAP.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Full path of the module's file; returns its length, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// Private profile (INI) files with the Windows semantics.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// No window system here: prints caption and text on standard error and answers IDOK.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Monotonic milliseconds.
DWORD GetTickCount();

#endif

// The module (DLL or shared object) that holds this code; kept for the settings file's path.
HINSTANCE currentModuleInstance();

namespace platform {
// Tests observe message boxes through this hook; null restores printing on standard error.
using MessageBoxHook = int (*)(const char* text, const char* caption);
void setMessageBoxHook(MessageBoxHook hook);

// Where the settings file besidePath (the one beside the plug-in) is kept instead of beside it:
// the user's own copy, the same file name in "Brisklet" under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), that folder made if it can be. Used for a plug-in in a
// system prefix (/usr, /opt), in a folder the running user does not own, or where the file cannot
// be written: root too, so that nothing is ever written beside an installed package's files.
// Empty when the file beside is the one to write, and always on Windows, where the settings live
// beside the plug-in only.
std::string userSettingsCopy(const char* besidePath);

// Several keys of one section at once, each with the meaning of GetPrivateProfileIntA and
// WritePrivateProfileStringA in turn, in one read of the file and (for writing) one write,
// skipped when the file already reads so. Writing returns 0 when the file could not be written.
void readProfileInts(LPCSTR section, const LPCSTR* keys, const INT* defaults, INT* values, int count, LPCSTR fileName);
BOOL writeProfileStrings(LPCSTR section, const LPCSTR* keys, const LPCSTR* values, int count, LPCSTR fileName);
}  // namespace platform
