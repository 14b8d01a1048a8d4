// A small test host: loads a copy of the built plug-in (Brisklet.so, Brisklet.dll) from a fresh
// folder through its entry point, answers the plug-in's calls and records the ones a test wants
// to see.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"
#include "tests/support/EventList.h"
#include "tools/PluginLibrary.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

using support::EventList;
using support::TestHost;

// One plug-in instance, seen through its AEffect only.
struct Instance {
    AEffect* effect = nullptr;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void setParameter(int index, float value) { effect->setParameter(effect, index, value); }
    float getParameter(int index) { return effect->getParameter(effect, index); }
    std::string text(VstInt32 opcode, int index = 0) {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        buffer[sizeof buffer - 1] = 0;
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    std::string programName() { return text(effGetProgramName); }
    std::string programNameAt(int index) {
        char buffer[64] = "untouched";
        const VstIntPtr ok = dispatch(effGetProgramNameIndexed, index, 0, buffer);
        return ok ? std::string(buffer) : std::string("<false>");
    }
    void setProgram(int index) { dispatch(effSetProgram, 0, index); }
    int program() { return static_cast<int>(dispatch(effGetProgram)); }
    void setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
    VstIntPtr sendEvents(EventList& list) { return dispatch(effProcessEvents, 0, 0, list.get()); }

    // Renders frames into buffers pre-filled with fill; returns left and right.
    std::pair<std::vector<float>, std::vector<float>> render(int frames, bool replacing, float fill = 0.0f) {
        std::vector<float> left(frames > 0 ? frames : 1, fill), right(frames > 0 ? frames : 1, fill);
        float* outputs[2] = {left.data(), right.data()};
        if (replacing)
            effect->processReplacing(effect, nullptr, outputs, frames);
        else
            effect->process(effect, nullptr, outputs, frames);
        return {left, right};
    }
    void close() {
        if (effect) dispatch(effClose);
        effect = nullptr;
    }
};

// The library's file name on this platform: "Brisklet" gives Brisklet.so or Brisklet.dll.
inline std::string libraryName(const std::string& stem) { return stem + kLibraryExtension; }

// A fresh folder holding a copy of the built library, loaded as a host loads it.
class PluginTest : public ::testing::Test {
protected:
    using Entry = PluginEntry;

    std::unique_ptr<support::TempFolder> temp;  // library, settings file and debug.log
    fs::path folder;                            // temp's path, once prepared
    fs::path library;                           // the copy that is loaded
    PluginLibrary loaded;              // the loaded copy
    Entry entry = nullptr;
    TestHost host;
    std::deque<Instance> instances;  // a deque keeps references to earlier instances valid

    void SetUp() override {
        host.recordVolumeAtQuery = true;
        support::activeHost = &host;
    }

    void TearDown() override {
        for (Instance& instance : instances) instance.close();
        unload();
        support::activeHost = nullptr;
        temp.reset();
    }

    // Lets go of the loaded copy. On Linux the library stays loaded until the process ends, as
    // many hosts do: the leak checker can then still name the code of anything it finds. Windows
    // unloads it, as its hosts do after a scan, so that the folder of the copy can be removed (a
    // loaded DLL cannot be).
    void unload() {
#if defined(_WIN32)
        loaded.close();
#else
        loaded.release();
#endif
    }

    // Copies the library into a new folder under fileName; files the test wants beside it can be
    // written between this and load().
    void prepare(const std::string& fileName = libraryName("Brisklet")) {
        temp = std::make_unique<support::TempFolder>("brisklet-plugin-");
        folder = temp->path;
        library = folder / fileName;
        fs::copy_file(BRISKLET_SO, library);
    }

    void load(const char* symbol = kEntrySymbol) {
        if (folder.empty()) prepare();
        ASSERT_TRUE(loaded.open(library.string())) << loaded.error();
        entry = loaded.entry(symbol);
        ASSERT_NE(entry, nullptr) << symbol;
    }

    // Calls the entry point from inside the folder, so "debug.log" lands there. Null when refused.
    // A test may pass a host callback of its own instead of the recording test host.
    AEffect* createRaw(audioMasterCallback callback = support::hostCallback) {
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        AEffect* effect = entry(callback);
        fs::current_path(previous);
        return effect;
    }

    Instance& create() {
        if (!loaded.isOpen()) load();
        AEffect* effect = createRaw();
        EXPECT_NE(effect, nullptr);
        instances.push_back(Instance{effect});
        return instances.back();
    }

    fs::path file(const std::string& name) const { return folder / name; }

    // The file's lines without their ends, "\n" or "\r\n" (Windows writes its INI files so).
    static std::vector<std::string> readLines(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    static void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
};

// The instrument's parameter names and defaults, in index order.
struct ParamRow {
    const char* name;
    float defaultValue;
    int controller;
};
inline const ParamRow kParams[29] = {
    {"Volume", 0.8f, 7},          {"Pan", 0.5f, 10},           {"Modulation", 0.0f, 1},
    {"Bend", 0.5f, 19},           {"Osc1Form", 0.5f, 20},      {"Osc1Tune", 0.5f, 21},
    {"Osc1PW", 0.0f, 22},         {"Vcf1Cutoff", 0.5f, 23},    {"Vcf1Resonance", 0.5f, 24},
    {"Vcf1FilterType", 0.0f, 25}, {"Eg1Attack", 0.0f, 26},     {"Eg1Decay", 0.0f, 27},
    {"Eg1Sustain", 0.75f, 28},    {"Eg1Release", 0.2f, 29},    {"Eg1Osc1FreqMod", 0.5f, 30},
    {"Eg1Vcf1Mod", 0.5f, 31},     {"Lfo1Freq", 0.5f, 32},      {"Lfo1Form", 0.5f, 33},
    {"Lfo1Sync", 0.0f, 34},       {"EgADAttack", 0.0f, 35},    {"EgADDecay", 1.0f, 36},
    {"Lfo1Osc1FreqMod", 0.0f, 37}, {"Lfo1Osc1PWMod", 0.0f, 38}, {"Lfo1Vcf1Mod", 0.0f, 39},
    {"Lfo1Vca1Mod", 0.0f, 40},    {"DelayTime", 0.0f, 41},     {"DelayLevel", 0.0f, 42},
    {"ChorusDepth", 0.0f, 43},    {"Glide", 0.0f, 44},
};

inline bool allFinite(const std::vector<float>& samples) {
    for (float s : samples)
        if (!std::isfinite(s)) return false;
    return true;
}
