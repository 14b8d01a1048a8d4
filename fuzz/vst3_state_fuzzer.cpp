// The state a VST 3 host hands back to Brisklet.vst3 (IComponent::setState). The bundle's module is
// loaded through GetPluginFactory, as a host loads it; each input is a stream given to one instance,
// which must take it whole or leave its bank exactly as it was, and then still play. Inputs:
//   byte 0   0: the rest of the input is the stream
//            1: the instance's own saved bank, changed: a length change i16 (bytes cut or zero
//               bytes added at the end), then pairs of offset u16 (into the bank) and byte
//   byte 1   the most bytes one read hands over (0: any number), as hosts stream in pieces
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding/BankState.h"
#include "fuzz/FuzzInput.h"
#include "tests/vst3/Vst3Host.h"

namespace {

using namespace vst3host;

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "vst3_state fuzzer: %s\n", what.c_str());
    std::abort();
}

// The module is copied into a private folder, loaded, and the folder removed at once (its settings
// file can be neither read nor written, so every run starts from the same defaults).
struct Loaded {
    std::unique_ptr<Module> module;
    std::unique_ptr<Instance> instance;
    std::vector<uint8_t> initial;  // the bank as the instance starts
};

Loaded& loaded() {
    static Loaded* once = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("brisklet-fuzz-vst3-" + std::to_string(getpid()));
        fs::create_directories(folder);
        const fs::path copy = folder / "Brisklet.so";
        fs::copy_file(BRISKLET_VST3_MODULE, copy, fs::copy_options::overwrite_existing);
        auto* l = new Loaded;
        std::string error;
        l->module = Module::load(copy.string(), error);
        fs::remove_all(folder);
        if (!l->module) broken(error);
        l->instance = Instance::create(*l->module, error);
        if (!l->instance || !l->instance->start(44100, 256)) broken("no instance: " + error);
        MemoryStream saved;
        if (l->instance->component->getState(&saved) != kResultOk) broken("getState failed");
        l->initial = saved.bytes;
        return l;
    }();
    return *once;
}

std::vector<uint8_t> bankNow(Instance& instance) {
    MemoryStream saved;
    if (instance.component->getState(&saved) != kResultOk) broken("getState failed");
    return saved.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Loaded& l = loaded();
    Instance& instance = *l.instance;
    // Each input starts from the initial bank (restored only after a stream was taken: a refused
    // one changed nothing, which is checked below).
    static bool changed = false;
    if (changed) {
        MemoryStream reset(l.initial);
        if (instance.component->setState(&reset) != kResultOk) broken("the initial bank was refused");
    }

    FuzzInput in(data, size);
    const uint8_t mode = in.take<uint8_t>();
    const uint8_t chunk = in.take<uint8_t>();
    std::vector<uint8_t> stream;
    if (mode % 2 == 0) {
        stream.assign(data + (size < 2 ? size : 2), data + size);
    } else {
        stream = l.initial;
        const int16_t change = in.take<int16_t>();
        stream.resize(static_cast<size_t>(std::max<long>(0, static_cast<long>(stream.size()) + change)), 0);
        while (!in.empty() && !stream.empty()) {
            const uint16_t offset = in.take<uint16_t>();
            stream[offset % stream.size()] = in.take<uint8_t>();
        }
    }
    MemoryStream given(stream);
    if (chunk != 0) given.chunk = chunk;
    const bool taken = instance.component->setState(&given) == kResultOk;
    changed = taken;

    const std::vector<uint8_t> after = bankNow(instance);
    if (!taken && after != l.initial) broken("a refused stream changed the bank");
    binding::Bank bank;
    std::string reason;
    if (!binding::decodeBank(after.data(), after.size(), bank, reason)) broken("the bank saved is not a bank: " + reason);
    for (const binding::Program& program : bank.programs)
        for (float value : program.values)
            if (!(value >= 0.0f && value <= 1.0f)) broken("a saved value is outside 0..1");

    // And it plays.
    EventList notes;
    notes.noteOn(0, 60, 1.0f);
    notes.noteOff(200, 60);
    if (instance.process(256, &notes) != kResultOk) broken("process failed");
    for (int i = 0; i < 256; ++i)
        if (!std::isfinite(instance.left[i]) || !std::isfinite(instance.right[i])) broken("a sample is not finite");
    return 0;
}
