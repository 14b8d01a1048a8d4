// The LV2 bundle's DSP library through its descriptor, as a sloppy LV2 host drives it: state
// restores of damaged banks, runs over event sequences whose bytes come from the input, port
// values, saves, deactivation. The bundle is copied into a private folder and both its libraries
// loaded before the folder goes, so every instance finds the loaded ones, none reads or writes a
// settings file, and every input starts from the same defaults. Each input, front to back:
//   0 restore   kind u8 (0: raw bytes, u16 length and the bytes; else a saved bank with u8 count
//               patches of u16 offset and a byte), then the type u8 (0 atom:Chunk, else another)
//   1 run       frames u16 (modulo 4097), sequence body u16 length and bytes (the sequence atom's
//               size is that length: its events and their sizes are the input's own)
//   2 save      the saved bank must decode again
//   3 port      port u8 (parameters), value f32
//   4 activation toggled
//   5 instance  a new one in place of the old
// The URIDs are fixed (kUris, from 1), so an input can name them. Every output sample must be
// finite.
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding/BankState.h"
#include "fuzz/FuzzInput.h"
#include "lv2/Ports.h"

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "lv2_state fuzzer: %s\n", what.c_str());
    std::abort();
}

const char* const kUris[] = {LV2_ATOM__Sequence,      LV2_MIDI__MidiEvent,  LV2_ATOM__Object,
                             LV2_ATOM__Blank,         LV2_TIME__Position,   LV2_ATOM__Float,
                             LV2_ATOM__Double,        LV2_ATOM__Int,        LV2_ATOM__Long,
                             LV2_TIME__beatsPerMinute, LV2_TIME__speed,     LV2_TIME__beatsPerBar,
                             LV2_TIME__beatUnit,      LV2_TIME__frame,      LV2_TIME__beat,
                             LV2_TIME__bar,           LV2_TIME__barBeat,    LV2_ATOM__Chunk,
                             kBankStateUri,           LV2_BUF_SIZE__maxBlockLength,
                             LV2_BUF_SIZE__nominalBlockLength};

std::vector<std::string> mapped(std::begin(kUris), std::end(kUris));

LV2_URID map(LV2_URID_Map_Handle, const char* uri) {
    for (size_t i = 0; i < mapped.size(); ++i)
        if (mapped[i] == uri) return static_cast<LV2_URID>(i + 1);
    mapped.push_back(uri);
    return static_cast<LV2_URID>(mapped.size());
}
LV2_URID_Map mapFeature{nullptr, map};
LV2_Feature mapEntry{LV2_URID__map, &mapFeature};
int32_t blockLength = 512;
LV2_Options_Option options[2] = {{LV2_OPTIONS_INSTANCE, 0, 20, sizeof(int32_t), 8, &blockLength}, {}};
LV2_Feature optionsEntry{LV2_OPTIONS__options, options};
const LV2_Feature* features[] = {&mapEntry, &optionsEntry, nullptr};

std::string bundle;
const LV2_Descriptor* descriptor = nullptr;
const LV2_State_Interface* stateInterface = nullptr;
std::vector<uint8_t> savedBank;  // a bank as a fresh instance saves it

void loadBundleOnce() {
    namespace fs = std::filesystem;
    bundle = (fs::temp_directory_path() / ("brisklet-fuzz-lv2-" + std::to_string(getpid()))).string();
    fs::copy(BRISKLET_LV2_BUNDLE, bundle, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The instance loads bundle + "/" + its library: loaded here under that very name first.
    void* plugin = dlopen((bundle + "/" + kPluginLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    void* dsp = dlopen((bundle + "/Brisklet_dsp.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    fs::remove_all(bundle);
    if (plugin == nullptr || dsp == nullptr) broken(std::string("cannot load the bundle: ") + dlerror());
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(dsp, "lv2_descriptor"));
    descriptor = entry ? entry(0) : nullptr;
    if (descriptor == nullptr) broken("no descriptor");
    stateInterface = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
    if (stateInterface == nullptr) broken("no state interface");
}

class Instance {
public:
    Instance() {
        handle = descriptor->instantiate(descriptor, 48000, bundle.c_str(), features);
        if (handle == nullptr) broken("instantiate failed");
        for (uint32_t i = 0; i < kParamPortCount; ++i) {
            controls[i] = std::nanf("");
            descriptor->connect_port(handle, i, &controls[i]);
        }
        toggleActive();
    }
    ~Instance() {
        if (active) descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void toggleActive() {
        active ? descriptor->deactivate(handle) : descriptor->activate(handle);
        active = !active;
    }

    void restore(const std::string& blob, uint32_t type) {
        struct Answer {
            const std::string* blob;
            uint32_t type;
        } answer{&blob, type};
        auto retrieve = [](LV2_State_Handle h, uint32_t, size_t* size, uint32_t* t, uint32_t* flags) -> const void* {
            const auto* a = static_cast<const Answer*>(h);
            *size = a->blob->size();
            *t = a->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return a->blob->data();
        };
        stateInterface->restore(handle, retrieve, &answer, 0, features);
    }

    std::vector<uint8_t> save() {
        std::vector<uint8_t> out;
        auto store = [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
            auto* o = static_cast<std::vector<uint8_t>*>(h);
            o->assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
            return LV2_STATE_SUCCESS;
        };
        stateInterface->save(handle, store, &out, 0, features);
        return out;
    }

    // A run over a sequence of exactly the given body, into outputs of exactly frames samples.
    void run(uint32_t frames, const std::string& body) {
        std::vector<uint8_t> sequence(sizeof(LV2_Atom_Sequence) + body.size());
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
        seq->atom = {static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body) + body.size()), 1};
        seq->body = {0, 0};
        std::memcpy(sequence.data() + sizeof(LV2_Atom_Sequence), body.data(), body.size());
        std::vector<float> left(frames), right(frames);
        std::vector<uint64_t> notify(64);
        auto* out = reinterpret_cast<LV2_Atom*>(notify.data());
        *out = {static_cast<uint32_t>(notify.size() * 8 - sizeof(LV2_Atom)), 18};
        descriptor->connect_port(handle, kEventsPort, sequence.data());
        descriptor->connect_port(handle, kLeftPort, left.data());
        descriptor->connect_port(handle, kRightPort, right.data());
        descriptor->connect_port(handle, kNotifyPort, notify.data());
        descriptor->run(handle, frames);
        for (uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) broken("a sample is not finite");
    }

    float controls[kParamPortCount];

private:
    LV2_Handle handle = nullptr;
    bool active = false;
};

// A u16 length, then that many bytes (fewer when the input ends first).
std::string longBytes(FuzzInput& in) {
    size_t n = in.take<uint16_t>();
    std::string out;
    while (n-- > 0 && !in.empty()) out += static_cast<char>(in.take<uint8_t>());
    return out;
}

std::string bankBlob(FuzzInput& in) {
    if (in.take<uint8_t>() == 0) return longBytes(in);
    std::string blob(savedBank.begin(), savedBank.end());
    for (int patches = in.take<uint8_t>(); patches > 0; --patches) {
        const size_t offset = in.take<uint16_t>();
        const uint8_t byte = in.take<uint8_t>();
        if (offset < blob.size()) blob[offset] = static_cast<char>(byte);
    }
    return blob;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loadBundleOnce();
    Instance first;
    savedBank = first.save();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    auto instance = std::make_unique<Instance>();
    while (!in.empty()) {
        switch (in.take<uint8_t>() % 6) {
            case 0: {
                const std::string blob = bankBlob(in);
                instance->restore(blob, in.take<uint8_t>() == 0 ? 18 : 6);
                break;
            }
            case 1: {
                const uint32_t frames = in.take<uint16_t>() % 4097;
                instance->run(frames, longBytes(in));
                break;
            }
            case 2: {
                const std::vector<uint8_t> saved = instance->save();
                auto bank = std::make_unique<binding::Bank>();
                std::string reason;
                if (!binding::decodeBank(saved.data(), saved.size(), *bank, reason)) broken("saved bank: " + reason);
                break;
            }
            case 3: {
                const uint8_t port = in.take<uint8_t>() % kParamPortCount;
                instance->controls[port] = in.take<float>();
                break;
            }
            case 4: instance->toggleActive(); break;
            case 5: instance = std::make_unique<Instance>(); break;
        }
    }
    return 0;
}
