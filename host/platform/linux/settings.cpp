// The user's own copy of a settings file, for a plug-in installed where the user must not write:
// a system folder such as /usr/lib/vst, root included, or a folder of someone else's.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/platform/win32.h"

namespace {

// The folder of a file's path, "." when it names none.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Below a prefix that packages and administrators install into: /usr (with /usr/local), /opt.
bool inSystemPrefix(const std::string& folder) {
    for (const char* prefix : {"/usr", "/opt"}) {
        const size_t length = std::strlen(prefix);
        if (folder.compare(0, length, prefix) == 0 && (folder.size() == length || folder[length] == '/')) return true;
    }
    return false;
}

// The file beside the plug-in is the one to write: its folder (links resolved, so that /lib on a
// merged /usr counts as /usr/lib) is the running user's own and outside the system prefixes, and
// the file there can be written (an existing one opened for writing, or a new one made).
bool besideIsTheUsers(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(folderOf(path).c_str(), resolved) || inSystemPrefix(resolved)) return false;
    struct stat folder {};
    if (stat(resolved, &folder) != 0 || folder.st_uid != geteuid()) return false;
    if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
    return access(resolved, W_OK | X_OK) == 0;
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
    if (!besidePath || !besidePath[0] || besideIsTheUsers(besidePath)) return {};
    const std::string config = configFolder();
    if (config.empty()) return {};
    const std::string beside = besidePath;
    const size_t slash = beside.rfind('/');
    const std::string folder = config + "/Brisklet";
    makeFolders(folder);
    return folder + "/" + beside.substr(slash == std::string::npos ? 0 : slash + 1);
}
