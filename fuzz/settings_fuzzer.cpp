// The settings file beside the plug-in (Brisklet.ini) and the controller map read from it. Each
// input is the file's text: an instance reads its map from it, takes every controller once, and
// writes the map back when it goes. Whatever the file held, each parameter's controller must then
// read back as the instance read it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/win32.h"
#include "tools/PluginHost.h"

namespace {

namespace fs = std::filesystem;

// A copy of the plug-in in a folder of its own, where its settings file is the input; the folder
// goes when the run ends.
struct PluginFolder {
    fs::path folder = fs::temp_directory_path() / ("brisklet-fuzz-" + std::to_string(getpid()));
    std::string plugin = (folder / "Brisklet.so").string();
    std::string settings = (folder / "Brisklet.ini").string();
    PluginLibrary keptOpen;  // every instance's load finds the library already there
    ~PluginFolder() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};
PluginFolder* place = nullptr;

struct Parameter {
    std::string name;  // its key in the file
    int32_t defaultController;
};
std::vector<Parameter> parameters;

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "settings fuzzer: %s\n", what.c_str());
    std::abort();
}

std::unique_ptr<PluginHost> newInstance() {
    std::string error;
    std::unique_ptr<PluginHost> host = PluginHost::load(place->plugin, error);
    if (!host) broken(error);
    host->resume(44100, 512);
    return host;
}

int32_t controllerIn(const std::string& name, int32_t fallback) {
    return static_cast<int32_t>(GetPrivateProfileIntA("midicc", name.c_str(), fallback, place->settings.c_str()));
}

// Every controller number once, with a value of its own, in one block.
void moveEveryController(PluginHost& host) {
    std::vector<VstMidiEvent> records(128);
    std::vector<uint8_t> list(offsetof(VstEvents, events) + records.size() * sizeof(VstEvent*));
    VstEvents* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = static_cast<VstInt32>(records.size());
    VstEvent** entries = events->events;  // as many as there are events, past the two declared
    for (int cc = 0; cc < 128; ++cc) {
        VstMidiEvent& e = records[cc];
        e = {};
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        e.midiData[0] = char(0xB0);
        e.midiData[1] = char(cc);
        e.midiData[2] = char(cc ^ 0x55);
        entries[cc] = reinterpret_cast<VstEvent*>(&e);
    }
    host.dispatch(effProcessEvents, 0, 0, events);
    std::vector<float> left(64), right(64);
    float* outputs[] = {left.data(), right.data()};
    host.effect()->processReplacing(host.effect(), nullptr, outputs, 64);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static PluginFolder folder;
    place = &folder;
    fs::create_directories(folder.folder);
    fs::copy_file(BRISKLET_PLUGIN, folder.plugin, fs::copy_options::overwrite_existing);
    if (!folder.keptOpen.open(folder.plugin)) broken("cannot load " + folder.plugin + ": " + folder.keptOpen.error());
    // The parameters' names, and the controllers an instance without a file writes for them.
    fs::remove(folder.settings);
    std::unique_ptr<PluginHost> host = newInstance();
    for (VstInt32 i = 0; i < host->effect()->numParams; ++i) {
        char name[kParamTextCapacity] = {};
        host->dispatch(effGetParamName, i, 0, name);
        parameters.push_back({name, 0});
    }
    host.reset();
    for (Parameter& p : parameters) p.defaultController = controllerIn(p.name, -1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(place->settings, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    std::vector<int32_t> read;
    for (const Parameter& p : parameters) read.push_back(controllerIn(p.name, p.defaultController));

    std::unique_ptr<PluginHost> host = newInstance();
    moveEveryController(*host);
    host.reset();  // the map is written back

    for (size_t i = 0; i < parameters.size(); ++i) {
        const int32_t written = controllerIn(parameters[i].name, read[i] ^ 1);
        if (written != read[i])
            broken(parameters[i].name + " was read as controller " + std::to_string(read[i]) + " and written back as " +
                   std::to_string(written));
    }
    return 0;
}
