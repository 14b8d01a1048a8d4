// A sequence of host calls through the binary interface. Brisklet.so is loaded through its entry
// point as a DAW loads it, and each input is read as calls with odd arguments: opcodes, parameter
// values, event lists, blocks and sample rates, and the time information the host answers.
// Deterministic, and no editor window is opened. The calls, one after the other:
//   0 dispatch   opcode byte (0x80: a null pointer), index i32, value i64, opt f32, then what the
//                opcode's pointer needs: a text, a chunk, an event list or the index of a record
//   1 setParameter   index i32, value f32
//   2 getParameter   index i32
//   3 events     an event list (as for effProcessEvents)
//   4 process    frames u16 (less 64: a few odd negative counts), 0x01 of the next byte: accumulating
//   5 time       0: audioMasterGetTime answers null; else the 88 bytes of the VstTimeInfo it answers
// effClose ends the instance, and the calls after it go to a new one.
// An event list: count byte (up to 32), then per event a kind byte (0 MIDI, 1 system exclusive,
// 2 another type given as i32, 3 a null entry), deltaFrames i32 and four MIDI bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "tools/PluginHost.h"

namespace {

std::string pluginPath;  // the loaded copy of the plug-in, whose folder is already gone

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "host_calls fuzzer: %s\n", what.c_str());
    std::abort();
}

// The plug-in is copied into a private folder, loaded, and the folder removed at once: the library
// stays mapped for the whole run (the handle below is never closed, so every instance's load finds
// it), its settings file beside it can be neither read nor written, so every input starts from the
// same defaults, and nothing is left behind even by a crash.
void loadPluginOnce() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("brisklet-fuzz-" + std::to_string(getpid()));
    fs::create_directories(folder);
    pluginPath = (folder / "Brisklet.so").string();
    fs::copy_file(BRISKLET_PLUGIN, pluginPath, fs::copy_options::overwrite_existing);
    static PluginLibrary keptOpen;
    const bool loaded = keptOpen.open(pluginPath);
    fs::remove_all(folder);
    if (!loaded) broken("cannot load " + std::string(BRISKLET_PLUGIN) + ": " + keptOpen.error());
}

std::unique_ptr<PluginHost> newInstance() {
    std::string error;
    std::unique_ptr<PluginHost> host = PluginHost::load(pluginPath, error);
    if (!host) broken(error);
    host->resume(44100, 512);
    return host;
}

// A host's event list: the records and the list that points at them.
struct EventList {
    std::vector<VstMidiEvent> records;
    std::unique_ptr<uint8_t[]> list;  // VstEvents with its pointer array

    explicit EventList(FuzzInput& in) {
        const int count = in.take<uint8_t>() % 33;
        records.resize(count);
        std::vector<bool> null(count);
        for (int i = 0; i < count; ++i) {
            VstMidiEvent& e = records[i];
            e = {};
            const uint8_t kind = in.take<uint8_t>() % 4;
            e.type = kind == 0 ? kVstMidiType : kind == 1 ? kVstSysExType : in.take<VstInt32>();
            null[i] = kind == 3;
            e.byteSize = sizeof(VstMidiEvent);
            e.deltaFrames = in.take<VstInt32>();
            for (char& b : e.midiData) b = in.take<char>();
        }
        const size_t bytes = offsetof(VstEvents, events) + std::max(count, 2) * sizeof(VstEvent*);
        list.reset(new uint8_t[bytes]());
        VstEvents* events = reinterpret_cast<VstEvents*>(list.get());
        events->numEvents = count;
        VstEvent** entries = events->events;  // as many as there are events, past the two declared
        for (int i = 0; i < count; ++i) entries[i] = null[i] ? nullptr : reinterpret_cast<VstEvent*>(&records[i]);
    }
    VstEvents* events() { return reinterpret_cast<VstEvents*>(list.get()); }
};

// A text answer must end within the room the host gave.
void checkTerminated(const std::vector<char>& buffer, VstInt32 opcode) {
    if (std::memchr(buffer.data(), 0, buffer.size()) == nullptr)
        broken("the answer to opcode " + std::to_string(opcode) + " overruns its " + std::to_string(buffer.size()) +
               " bytes");
}

// One dispatcher call; false for effClose, which the caller makes by ending the instance.
bool dispatch(PluginHost& host, FuzzInput& in) {
    const uint8_t code = in.take<uint8_t>();
    const VstInt32 opcode = code & 0x7F;
    const bool nullPointer = (code & 0x80) != 0;
    const VstInt32 index = in.take<VstInt32>();
    VstIntPtr value = static_cast<VstIntPtr>(in.take<int64_t>());
    const float opt = in.take<float>();
    auto call = [&](void* ptr) { return host.dispatch(opcode, index, value, nullPointer ? nullptr : ptr, opt); };

    if (const size_t capacity = textAnswerCapacity(opcode)) {
        std::vector<char> buffer(capacity, 'x');  // unterminated, as a host's buffer may be
        const VstIntPtr answered = call(buffer.data());
        // The program name and the parameter texts answer 0 and always write; the others answer
        // 1 when they wrote and 0 when they had nothing to write.
        if (!nullPointer && (answered != 0 || opcode <= effGetParamName)) checkTerminated(buffer, opcode);
        return true;
    }
    switch (opcode) {
        case effClose: return false;
        case effEditOpen: return true;  // no windows
        case effVendorSpecific:
            // Half of them begin or end untraced batches, with a text of the input's; the others
            // get no pointer (a path would write).
            if (index & 1) {
                std::string text = in.bytes();
                const VstIntPtr step = (index & 2) ? (value & 1) : value;  // mostly a begin or an end
                host.dispatch(opcode, kVendorQuietTrace, step, nullPointer ? nullptr : text.data(), opt);
            } else {
                host.dispatch(opcode, index, value, nullptr, opt);
            }
            return true;
        case effSetProgramName:
        case effString2Parameter:
        case effCanDo: {
            const std::string text = in.bytes();
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back(0);
            call(buffer.data());
            return true;
        }
        case effEditGetRect: {
            ERect* rect = nullptr;
            call(&rect);
            if (rect && !nullPointer && (rect->right < rect->left || rect->bottom < rect->top))
                broken("a reversed editor rectangle");
            return true;
        }
        case effGetChunk: {
            void* chunk = nullptr;
            call(&chunk);
            return true;
        }
        case effSetChunk: {
            const std::string bytes = in.bytes();
            std::vector<char> chunk(bytes.begin(), bytes.end());
            value = static_cast<VstIntPtr>(chunk.size());
            call(chunk.empty() ? nullptr : chunk.data());
            return true;
        }
        case effProcessEvents: {
            EventList list(in);
            call(list.events());
            return true;
        }
        case effGetInputProperties:
        case effGetOutputProperties: {
            auto pin = std::make_unique<VstPinProperties>();
            call(pin.get());
            return true;
        }
        case effGetMidiProgramName:
        case effGetCurrentMidiProgram: {
            auto name = std::make_unique<MidiProgramName>();
            name->thisProgramIndex = in.take<VstInt32>();
            call(name.get());
            return true;
        }
        case effGetMidiProgramCategory: {
            auto category = std::make_unique<MidiProgramCategory>();
            category->thisCategoryIndex = in.take<VstInt32>();
            call(category.get());
            return true;
        }
        case effGetMidiKeyName: {
            auto key = std::make_unique<MidiKeyName>();
            key->thisProgramIndex = in.take<VstInt32>();
            key->thisKeyNumber = in.take<VstInt32>();
            call(key.get());
            return true;
        }
        default: call(nullptr); return true;
    }
}

void process(PluginHost& host, FuzzInput& in) {
    const int frames = static_cast<int>(in.take<uint16_t>() % 4160) - 64;
    const bool accumulating = (in.take<uint8_t>() & 1) != 0;
    std::vector<float> left(std::max(frames, 1), 0.0f), right(std::max(frames, 1), 0.0f);
    float* outputs[] = {left.data(), right.data()};
    float* inputs[] = {nullptr, nullptr};
    AEffect* effect = host.effect();
    (accumulating ? effect->process : effect->processReplacing)(effect, inputs, outputs, frames);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loadPluginOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    std::unique_ptr<PluginHost> host = newInstance();
    while (!in.empty()) {
        AEffect* effect = host->effect();
        switch (in.take<uint8_t>() % 6) {
            case 0:
                if (!dispatch(*host, in)) {
                    host.reset();
                    host = newInstance();
                }
                break;
            case 1: {
                const VstInt32 index = in.take<VstInt32>();
                effect->setParameter(effect, index, in.take<float>());
                break;
            }
            case 2: effect->getParameter(effect, in.take<VstInt32>()); break;
            case 3: {
                EventList list(in);
                host->dispatch(effProcessEvents, 0, 0, list.events());
                break;
            }
            case 4: process(*host, in); break;
            case 5: {
                if (in.take<uint8_t>() == 0) {
                    host->setTimeInfo(nullptr);
                    break;
                }
                const VstTimeInfo time = in.take<VstTimeInfo>();
                host->setTimeInfo(&time);
                break;
            }
        }
    }
    return 0;
}
