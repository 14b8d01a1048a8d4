// A small host built for both platforms, so that Brisklet.so and Brisklet.dll (under Wine) can be
// compared on the same events:
//   cross_host render PLUGIN OUT.raw        every factory program at 44.1 and 96 kHz, as floats
//   cross_host compare PLUGIN REFERENCE.raw the same, compared with another build's rendering
//   cross_host bench PLUGIN [SECONDS]       real-time factor on the bench workload
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/EventList.h"
#include "tests/support/PluginLibrary.h"
#include "tests/support/TestHost.h"

namespace {

constexpr int kBlock = 256;
constexpr int kFactoryPrograms = 11;
constexpr float kRates[] = {44100.0f, 96000.0f};
constexpr int kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};

struct Plugin {
    AEffect* effect;
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
};

Plugin start(support::PluginEntry entry, float rate, int program) {
    Plugin plugin{entry(support::hostCallback)};
    if (!plugin.effect) return plugin;
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    plugin.dispatch(effSetBlockSize, 0, kBlock);
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.dispatch(effSetProgram, 0, program);
    return plugin;
}

// One program at one rate: a chord with modulation wheel and bend moves, released after a second,
// then the tail; left and right interleaved.
std::vector<float> renderProgram(support::PluginEntry entry, float rate, int program) {
    Plugin plugin = start(entry, rate, program);
    if (!plugin.effect) return {};
    const int frames = static_cast<int>(rate * 1.5f);
    const int release = static_cast<int>(rate);
    std::vector<float> out, left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    for (int done = 0; done < frames; done += kBlock) {
        support::EventList events;
        if (done == 0)
            for (int key : kChord) events.noteOn(17, key, 100);
        if (done == 10 * kBlock) events.controller(5, 1, 90);
        if (done == 20 * kBlock) events.bend(100, 12000);
        if (done <= release && release < done + kBlock)
            for (int key : kChord) events.noteOff(release - done, key);
        if (!events.empty()) plugin.dispatch(effProcessEvents, 0, 0, events.get());
        plugin.effect->processReplacing(plugin.effect, nullptr, outputs, kBlock);
        for (int i = 0; i < kBlock; ++i) {
            out.push_back(left[i]);
            out.push_back(right[i]);
        }
    }
    plugin.dispatch(effClose);
    return out;
}

std::vector<float> renderAll(support::PluginEntry entry) {
    std::vector<float> all;
    for (float rate : kRates)
        for (int program = 0; program < kFactoryPrograms; ++program) {
            const std::vector<float> one = renderProgram(entry, rate, program);
            all.insert(all.end(), one.begin(), one.end());
        }
    return all;
}

// Eight voices held for four fifths of the time, then released; only the plug-in's calls are
// timed. Returns the real-time factor.
double benchRound(support::PluginEntry entry, double seconds) {
    const float rate = 44100.0f;
    Plugin plugin = start(entry, rate, 0);
    const long frames = std::lround(seconds * rate), release = std::lround(seconds * 0.8 * rate);
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    std::chrono::duration<double> busy{0};
    for (long done = 0; done < frames; done += kBlock) {
        support::EventList events;
        if (done == 0)
            for (int key : kChord) events.noteOn(0, key, 100);
        if (done <= release && release < done + kBlock)
            for (int key : kChord) events.noteOff(static_cast<int>(release - done), key);
        const auto begin = std::chrono::steady_clock::now();
        if (!events.empty()) plugin.dispatch(effProcessEvents, 0, 0, events.get());
        plugin.effect->processReplacing(plugin.effect, nullptr, outputs, kBlock);
        busy += std::chrono::steady_clock::now() - begin;
    }
    plugin.dispatch(effClose);
    return frames / rate / busy.count();
}

int usage() {
    std::fprintf(stderr, "usage: cross_host render|compare|bench PLUGIN [FILE|SECONDS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    support::PluginLibrary library;
    if (!library.open(argv[2])) {
        std::fprintf(stderr, "%s: %s\n", argv[2], library.error().c_str());
        return 1;
    }
    const support::PluginEntry entry = library.entry();
    if (!entry) return 1;
    support::currentHost().setTempo(120);

    if (mode == "render" && argc == 4) {
        const std::vector<float> all = renderAll(entry);
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size() * sizeof(float)));
        return all.empty() ? 1 : 0;
    }
    if (mode == "compare" && argc == 4) {
        std::ifstream in(argv[3], std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<float> reference(bytes.size() / sizeof(float));
        std::memcpy(reference.data(), bytes.data(), reference.size() * sizeof(float));
        const std::vector<float> all = renderAll(entry);
        if (all.size() != reference.size() || all.empty()) {
            std::fprintf(stderr, "%zu samples rendered, %zu in the reference\n", all.size(), reference.size());
            return 1;
        }
        size_t differing = 0;
        double largest = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            differing += all[i] != reference[i];
            largest = std::max(largest, std::fabs(static_cast<double>(all[i]) - reference[i]));
        }
        std::printf("%zu samples, %zu differ, largest difference %g\n", all.size(), differing, largest);
        return differing == 0 ? 0 : 1;
    }
    if (mode == "bench") {
        const double seconds = argc > 3 ? std::atof(argv[3]) : 20.0;
        benchRound(entry, seconds);  // warm-up
        std::vector<double> factors;
        for (int round = 0; round < 7; ++round) factors.push_back(benchRound(entry, seconds));
        std::sort(factors.begin(), factors.end());
        std::printf("%s: real-time factor best %.1f, median %.1f (7 rounds of %.0f s, 8 voices, 44.1 kHz, blocks of %d)\n",
                    argv[2], factors.back(), factors[3], seconds, kBlock);
        return 0;
    }
    return usage();
}
