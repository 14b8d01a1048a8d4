#include "framework/MidiCcMap.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/DebugLog.h"
#include "framework/Param.h"
#include "host/platform/win32.h"
#include "host/vst2/audioeffect.h"

namespace {
const char kSection[] = "midicc";

// The plug-in's own file name with its extension replaced by ".ini"; empty when unknown.
void settingsPathFor(char (&path)[260]) {
    char module[260] = {};
    const DWORD length = GetModuleFileNameA(currentModuleInstance(), module, sizeof module);
    if (length == 0 || length >= sizeof module) return;
    // Cut at the last '.' of the file name itself (a dotted folder name is not an extension).
    char* dot = std::strrchr(module, '.');
    const char* slash = std::strrchr(module, '/');
    const char* backslash = std::strrchr(module, '\\');
    if (backslash > slash) slash = backslash;
    if (dot && (!slash || dot > slash)) *dot = 0;
    if (std::strlen(module) + 4 >= sizeof path) return;
    std::snprintf(path, sizeof path, "%s.ini", module);
}
}  // namespace

MidiCcMap::MidiCcMap(int32_t count, const ParamDesc* table)
    : table(table), count(count), ccs(new int32_t[count]), targets(new int32_t[count]), asRead(new int32_t[count]) {
    settingsPathFor(path);
    // Where the file beside the plug-in is not the one to write, the user's own copy is read over
    // it (its keys win) and is the one written.
    const std::string userCopy = path[0] ? platform::userSettingsCopy(path) : std::string();
    std::vector<LPCSTR> keys(count);
    std::vector<INT> controllers(count);
    for (int32_t i = 0; i < count; ++i) {
        ccs[i] = kEmpty;
        targets[i] = 0;
        keys[i] = table[i].name;
        controllers[i] = table[i].defaultController;
    }
    if (path[0]) platform::readProfileInts(kSection, keys.data(), controllers.data(), controllers.data(), count, path);
    if (!userCopy.empty())
        platform::readProfileInts(kSection, keys.data(), controllers.data(), controllers.data(), count,
                                  userCopy.c_str());
    for (int32_t i = 0; i < count; ++i) {
        asRead[i] = controllers[i];
        insert(controllers[i], i);
    }
    if (!userCopy.empty() && userCopy.size() < sizeof path) std::snprintf(path, sizeof path, "%s", userCopy.c_str());
}

MidiCcMap::~MidiCcMap() { save(); }

void MidiCcMap::insert(int32_t controller, int32_t target) {
    int32_t j = 0;
    while (j < count && ccs[j] <= controller) ++j;
    if (j == count) return;  // 255 or more: no entry
    for (int32_t k = count - 1; k > j; --k) {
        ccs[k] = ccs[k - 1];
        targets[k] = targets[k - 1];
    }
    ccs[j] = controller;
    targets[j] = target;
}

void MidiCcMap::apply(AudioEffect& plugin, int32_t controller, float value) const {
    for (int32_t j = 0; j < count && ccs[j] <= controller; ++j)
        if (ccs[j] == controller && controller != kEmpty) plugin.setParameterAutomated(targets[j], value);
}

int32_t MidiCcMap::controllerOf(int32_t target) const {
    for (int32_t j = 0; j < count; ++j)
        if (ccs[j] != kEmpty && targets[j] == target) return ccs[j];
    // 255 or more: no entry. Written back as read, so that the parameter stays unmapped instead
    // of falling to controller 0, which every bank select would then move.
    return asRead[target];
}

void MidiCcMap::save() const {
    if (!path[0]) return;
    std::vector<LPCSTR> keys(count), values(count);
    std::vector<std::array<char, 16>> texts(count);
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(texts[i].data(), texts[i].size(), "%d", controllerOf(i));
        keys[i] = table[i].name;
        values[i] = texts[i].data();
    }
    if (platform::writeProfileStrings(kSection, keys.data(), values.data(), count, path)) return;
    // The map stays in force; the user learns from the log why an edit of it did not last, or
    // once from standard error when the log cannot be written either.
    if (DebugLog::write("cannot write settings file", path)) return;
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) std::fprintf(stderr, "Brisklet: cannot write settings file %s\n", path);
}
