// The user's own copy of a settings file, for a plug-in installed into a folder the user cannot
// write (a system folder such as /usr/lib/vst).
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/platform/win32.h"

namespace {

// An existing file that can be opened for writing, or a new one its folder takes.
bool canWrite(const std::string& path) {
    if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// $XDG_CONFIG_HOME, else ~/.config; a relative $XDG_CONFIG_HOME is ignored, as the convention says.
std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

// Makes the folder and any missing folder above it, private to the user as configuration folders
// are. Failures show later, when the file cannot be written.
void makeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (slash == std::string::npos) return;
    }
}

}  // namespace

std::string platform::userSettingsCopy(const char* besidePath) {
    if (!besidePath || !besidePath[0] || canWrite(besidePath)) return {};
    const std::string config = configFolder();
    if (config.empty()) return {};
    const std::string beside = besidePath;
    const size_t slash = beside.rfind('/');
    const std::string folder = config + "/Brisklet";
    makeFolders(folder);
    return folder + "/" + beside.substr(slash == std::string::npos ? 0 : slash + 1);
}
