// Every factory program, loaded from the built plug-in the way a host loads it (dlopen, the entry
// point, the dispatcher), plays a chord: finite samples, audible, and the programs sound different.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/vst2/aeffect.h"

namespace {

VstTimeInfo timeInfo{};

VstIntPtr VSTCALL hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetTime) return reinterpret_cast<VstIntPtr>(&timeInfo);
    return 0;
}

struct Chord {
    std::vector<float> left, right;
};

Chord playChord(AEffect* effect) {
    VstMidiEvent notes[8] = {};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* list[8];
    } events{};
    const int keys[4] = {48, 55, 60, 64};
    auto send = [&](int status, int velocity) {
        events.numEvents = 4;
        for (int i = 0; i < 4; ++i) {
            notes[i] = {};
            notes[i].type = kVstMidiType;
            notes[i].byteSize = sizeof(VstMidiEvent);
            notes[i].midiData[0] = static_cast<char>(status);
            notes[i].midiData[1] = static_cast<char>(keys[i]);
            notes[i].midiData[2] = static_cast<char>(velocity);
            events.list[i] = reinterpret_cast<VstEvent*>(&notes[i]);
        }
        effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0);
    };
    Chord out{std::vector<float>(66150), std::vector<float>(66150)};
    for (int done = 0; done < 66150; done += 441) {
        if (done == 0) send(0x90, 100);
        if (done == 44100) send(0x80, 0);
        float* channels[2] = {out.left.data() + done, out.right.data() + done};
        effect->processReplacing(effect, nullptr, channels, 441);
    }
    return out;
}

}  // namespace

TEST(FactoryPrograms, EachPlaysAChord) {
    void* library = dlopen(BRISKLET_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    timeInfo.tempo = 120;
    timeInfo.sampleRate = 44100;
    timeInfo.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;

    std::vector<double> levels;
    for (int program = 0; program <= 10; ++program) {
        AEffect* effect = entry(&hostCallback);
        ASSERT_NE(effect, nullptr);
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0);
        effect->dispatcher(effect, effSetProgram, 0, program, nullptr, 0);
        const Chord chord = playChord(effect);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);

        bool finite = true;
        double sum = 0;
        for (size_t i = 0; i < chord.left.size(); ++i) {
            finite = finite && std::isfinite(chord.left[i]) && std::isfinite(chord.right[i]);
            sum += static_cast<double>(chord.left[i]) * chord.left[i] + static_cast<double>(chord.right[i]) * chord.right[i];
        }
        const double rms = std::sqrt(sum / (2.0 * static_cast<double>(chord.left.size())));
        EXPECT_TRUE(finite) << "program " << program;
        EXPECT_GT(rms, 1e-3) << "program " << program;
        levels.push_back(rms);
    }
    // The images were really loaded: the programs do not all sound like the defaults.
    int differing = 0;
    for (double level : levels) differing += std::fabs(level - levels[0]) > 1e-3 * levels[0];
    EXPECT_GE(differing, 5);
    dlclose(library);
}
