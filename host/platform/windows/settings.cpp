// The user's own copy of a settings file, for a plug-in installed into a folder the user cannot
// write (such as one under Program Files).
#include <string>

#include "host/platform/win32.h"

namespace {

// An existing file that can be opened for writing, or a new one its folder takes. The folder is
// asked by making a file in it that goes when it is closed, since only the system's access checks
// know (a folder's read-only attribute says nothing about it).
bool canWrite(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    }
    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    char probe[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "bkl", 0, probe)) return false;  // makes the file
    DeleteFileA(probe);
    return true;
}

// Makes the folder and any missing folder above it. Failures show later, when the file cannot be
// written.
void makeFolders(const std::string& folder) {
    for (size_t slash = folder.find_first_of("\\/", 3);; slash = folder.find_first_of("\\/", slash + 1)) {
        CreateDirectoryA(folder.substr(0, slash).c_str(), nullptr);
        if (slash == std::string::npos) return;
    }
}

}  // namespace

std::string platform::userSettingsCopy(const char* besidePath) {
    if (!besidePath || !besidePath[0] || canWrite(besidePath)) return {};
    char appData[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
    if (length == 0 || length >= sizeof appData) return {};
    const std::string beside = besidePath;
    const size_t slash = beside.find_last_of("\\/");
    const std::string folder = std::string(appData) + "\\Brisklet";
    makeFolders(folder);
    return folder + "\\" + beside.substr(slash == std::string::npos ? 0 : slash + 1);
}
