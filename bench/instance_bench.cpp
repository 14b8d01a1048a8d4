// What an instance costs a host: creating and opening one, closing one, for the VST 2 library
// through its entry point and for Brisklet.lv2 through lilv; and what automating all 29
// parameters in every block adds to playing eight voices, at 512- and 64-frame blocks.
// Runs on copies of the built library and bundle in a temporary folder, which is also the
// current folder (debug.log lands there); the folder goes at the end.
#include <benchmark/benchmark.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"
#include "tools/PluginLibrary.h"

namespace {

namespace fs = std::filesystem;

constexpr float kRate = 44100.0f;
constexpr int kParams = 29;

VstIntPtr VSTCALL hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

struct Folder {
    fs::path path = fs::temp_directory_path() / ("brisklet-instance-bench-" + std::to_string(getpid()));
    ~Folder() {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(path, ignored);
    }
};
Folder* folder = nullptr;
PluginLibrary* vst2 = nullptr;

AEffect* createAndOpen() {
    AEffect* effect = vst2->entry()(hostCallback);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);
    return effect;
}
void close(AEffect* effect) { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0); }

void Vst2CreateAndOpen(benchmark::State& state) {
    for (auto _ : state) {
        AEffect* effect = createAndOpen();
        state.PauseTiming();
        close(effect);
        state.ResumeTiming();
    }
}
BENCHMARK(Vst2CreateAndOpen)->Unit(benchmark::kMillisecond);

void Vst2Close(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        AEffect* effect = createAndOpen();
        state.ResumeTiming();
        close(effect);
    }
}
BENCHMARK(Vst2Close)->Unit(benchmark::kMillisecond);

// One traced host call (getParameter) while the log takes lines: the line's cost to the calling
// thread. A new instance starts the log anew before it nears its size limit.
void Vst2TracedCall(benchmark::State& state) {
    AEffect* effect = createAndOpen();
    long calls = 0;
    for (auto _ : state) {
        if (++calls % 50000 == 0) {
            state.PauseTiming();
            AEffect* next = createAndOpen();
            close(effect);
            effect = next;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(effect->getParameter(effect, 3));
    }
    close(effect);
}
BENCHMARK(Vst2TracedCall);

// ---------------------------------------------------------------------------------------------
// LV2, as a host instantiates it: a URID map and the block length among the options.

class Lv2World {
public:
    Lv2World() {
        world = lilv_world_new();
        LilvNode* path = lilv_new_string(world, folder->path.c_str());
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, "urn:tolvix:brisklet");
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        options[0] = {LV2_OPTIONS_INSTANCE, 0,           map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                      map(LV2_ATOM__Int),   &blockLength};
    }
    ~Lv2World() { lilv_world_free(world); }

    LilvInstance* instantiate() { return plugin ? lilv_plugin_instantiate(plugin, kRate, features) : nullptr; }

private:
    LV2_URID map(const char* uri) {
        auto [at, added] = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
        return at->second;
    }
    static LV2_URID mapOf(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<Lv2World*>(handle)->map(uri);
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::map<std::string, LV2_URID> ids;
    int32_t blockLength = 512;
    LV2_URID_Map mapData{this, mapOf};
    LV2_Options_Option options[2] = {};
    LV2_Feature mapFeature{LV2_URID__map, &mapData};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    const LV2_Feature* features[3] = {&mapFeature, &optionsFeature, nullptr};
};
Lv2World* lv2 = nullptr;

void Lv2Instantiate(benchmark::State& state) {
    for (auto _ : state) {
        LilvInstance* instance = lv2->instantiate();
        if (!instance) {
            state.SkipWithError("Brisklet.lv2 does not instantiate");
            break;
        }
        state.PauseTiming();
        lilv_instance_free(instance);
        state.ResumeTiming();
    }
}
BENCHMARK(Lv2Instantiate)->Unit(benchmark::kMillisecond);

void Lv2Free(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        LilvInstance* instance = lv2->instantiate();
        state.ResumeTiming();
        if (!instance) {
            state.SkipWithError("Brisklet.lv2 does not instantiate");
            break;
        }
        lilv_instance_free(instance);
    }
}
BENCHMARK(Lv2Free)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Playing eight voices, with or without all 29 parameters set by the host in every block, each a
// little away from its value of the block before. Items are frames.

void Play(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const bool automated = state.range(1) != 0;
    AEffect* effect = createAndOpen();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, kRate);
    effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0);
    VstMidiEvent notes[8] = {};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* list[8];
    } events{8, 0, {}};
    for (int i = 0; i < 8; ++i) {
        notes[i].type = kVstMidiType;
        notes[i].byteSize = sizeof(VstMidiEvent);
        notes[i].midiData[0] = static_cast<char>(0x90);
        notes[i].midiData[1] = static_cast<char>(48 + 3 * i);
        notes[i].midiData[2] = 100;
        events.list[i] = reinterpret_cast<VstEvent*>(&notes[i]);
    }
    effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0);
    float base[kParams];
    for (int i = 0; i < kParams; ++i) base[i] = std::fmin(std::fmax(effect->getParameter(effect, i), 0.01f), 0.99f);
    std::vector<float> left(block), right(block);
    float* outputs[2] = {left.data(), right.data()};
    long blocks = 0;
    for (auto _ : state) {
        if (automated) {
            const float wobble = 0.001f * static_cast<float>(blocks % 8);
            for (int i = 0; i < kParams; ++i) effect->setParameter(effect, i, base[i] + wobble);
        }
        effect->processReplacing(effect, nullptr, outputs, block);
        benchmark::DoNotOptimize(left.data());
        ++blocks;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * block);
    close(effect);
}
BENCHMARK(Play)->ArgNames({"frames", "automated"})->ArgsProduct({{512, 64}, {0, 1}})->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Folder place;
    folder = &place;
    fs::create_directories(place.path);
    fs::copy_file(BRISKLET_PLUGIN, place.path / "Brisklet.so");
    fs::copy(BRISKLET_LV2_BUNDLE, place.path / "Brisklet.lv2", fs::copy_options::recursive);
    fs::current_path(place.path);
    PluginLibrary library;
    if (!library.open((place.path / "Brisklet.so").string())) {
        std::fprintf(stderr, "instance bench: %s\n", library.error().c_str());
        return 1;
    }
    vst2 = &library;
    Lv2World world;
    lv2 = &world;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
