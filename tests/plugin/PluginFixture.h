// A small test host: loads a copy of the built Brisklet.so from a fresh folder through its entry
// point, answers the plug-in's calls and records the ones a test wants to see.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"

namespace fs = std::filesystem;

// What the host answers and what it has seen.
struct TestHost {
    VstIntPtr version = 2400;       // answer to audioMasterVersion
    bool answerTime = true;         // false: audioMasterGetTime answers null
    VstTimeInfo time{};             // the answer to audioMasterGetTime
    int timeQueries = 0;            // audioMasterGetTime calls
    std::vector<float> volumeAtQuery;  // Volume (parameter 0) read back at each time query
    struct Automation {
        int index;
        float value;
    };
    std::vector<Automation> automated;  // audioMasterAutomate calls
    std::vector<int> beginEdits, endEdits;
    std::vector<VstIntPtr> wantMidi;    // values of audioMasterWantMidi

    void clearRecords() {
        timeQueries = 0;
        volumeAtQuery.clear();
        automated.clear();
        beginEdits.clear();
        endEdits.clear();
        wantMidi.clear();
    }
};

// The one host of the running test; the callback is a plain function.
inline TestHost* activeHost = nullptr;

inline VstIntPtr testHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                  float opt) {
    TestHost& host = *activeHost;
    switch (opcode) {
        case audioMasterVersion: return host.version;
        case audioMasterGetTime:
            ++host.timeQueries;
            // Each query opens a sub-block: the value seen here shows which events were applied
            // after the previous sub-blocks.
            if (effect) host.volumeAtQuery.push_back(effect->getParameter(effect, 0));
            return host.answerTime ? reinterpret_cast<VstIntPtr>(&host.time) : 0;
        case audioMasterAutomate: host.automated.push_back({index, opt}); return 0;
        case audioMasterBeginEdit: host.beginEdits.push_back(index); return 1;
        case audioMasterEndEdit: host.endEdits.push_back(index); return 1;
        case audioMasterWantMidi: host.wantMidi.push_back(value); return 1;
        default: return 0;
    }
}

// A list of events laid out as a host passes it: the header, then numEvents pointers.
class EventList {
public:
    void midi(int deltaFrames, unsigned char status, unsigned char d1, unsigned char d2) {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = deltaFrames;
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(d1);
        event.midiData[2] = static_cast<char>(d2);
        events.push_back(event);
    }
    void controller(int deltaFrames, int number, int value) { midi(deltaFrames, 0xB0, number, value); }
    void bend(int deltaFrames, int value14) { midi(deltaFrames, 0xE0, value14 & 0x7F, (value14 >> 7) & 0x7F); }
    // A system exclusive event: only its type marks it.
    void sysex(int deltaFrames) {
        VstMidiEvent event{};
        event.type = kVstSysExType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = deltaFrames;
        event.midiData[0] = static_cast<char>(0xB0);  // would be a controller 7 if it were read
        event.midiData[1] = 7;
        event.midiData[2] = 0;
        events.push_back(event);
    }

    VstEvents* get() {
        storage.assign(offsetof(VstEvents, events) + sizeof(VstEvent*) * (events.size() + 2), 0);
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = static_cast<VstInt32>(events.size());
        for (size_t i = 0; i < events.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        return list;
    }

private:
    std::vector<VstMidiEvent> events;
    std::vector<unsigned char> storage;
};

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

// A fresh folder holding a copy of the built library, loaded with dlopen.
class PluginTest : public ::testing::Test {
protected:
    using Entry = AEffect* (*)(audioMasterCallback);

    fs::path folder;    // the temporary folder: library, settings file and debug.log
    fs::path library;   // the copy that is loaded
    void* handle = nullptr;
    Entry entry = nullptr;
    TestHost host;
    std::deque<Instance> instances;  // a deque keeps references to earlier instances valid

    void SetUp() override { activeHost = &host; }

    void TearDown() override {
        for (Instance& instance : instances) instance.close();
        // The library stays loaded until the process ends, as many hosts do: the leak checker can
        // then still name the code of anything it finds.
        activeHost = nullptr;
        std::error_code ignored;
        if (!folder.empty()) {
            fs::permissions(folder, fs::perms::owner_all, ignored);
            fs::remove_all(folder, ignored);
        }
    }

    // Copies the library into a new folder under fileName; files the test wants beside it can be
    // written between this and load().
    void prepare(const std::string& fileName = "Brisklet.so") {
        std::random_device seed;
        folder = fs::temp_directory_path() / ("brisklet-plugin-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(folder);
        library = folder / fileName;
        fs::copy_file(BRISKLET_SO, library);
    }

    void load(const char* symbol = "VSTPluginMain") {
        if (folder.empty()) prepare();
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<Entry>(dlsym(handle, symbol));
        ASSERT_NE(entry, nullptr) << symbol;
    }

    // Calls the entry point from inside the folder, so "debug.log" lands there. Null when refused.
    // A test may pass a host callback of its own instead of the recording test host.
    AEffect* createRaw(audioMasterCallback callback = testHostCallback) {
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        AEffect* effect = entry(callback);
        fs::current_path(previous);
        return effect;
    }

    Instance& create() {
        if (!handle) load();
        AEffect* effect = createRaw();
        EXPECT_NE(effect, nullptr);
        instances.push_back(Instance{effect});
        return instances.back();
    }

    fs::path file(const std::string& name) const { return folder / name; }

    static std::vector<std::string> readLines(const fs::path& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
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
