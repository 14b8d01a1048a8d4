// Test rig: a SynthPlugin driven the way a host drives it (time info at a chosen tempo, MIDI
// events, processReplacing), plus small measurements of the sound it makes.
#pragma once

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

#include "framework/KeyControl.h"
#include "engine/SynthPlugin.h"
#include "host/vst2/aeffect.h"
#include "tests/support/EventList.h"
#include "tests/support/TestHost.h"

namespace rig {

// The host's transport: what audioMasterGetTime answers for every instrument.
inline void setTempo(double bpm) { support::currentHost().setTempo(bpm); }

struct Stereo {
    std::vector<float> left, right;
};

// One instrument with the host's side of the conversation.
class Instrument {
public:
    explicit Instrument(float rate = 44100.0f, double bpm = 120.0) {
        setTempo(bpm);
        plugin = std::make_unique<SynthPlugin>(&support::hostCallback);
        plugin->setSampleRate(rate);
        this->rate = rate;
    }

    SynthPlugin& operator*() { return *plugin; }
    SynthPlugin* operator->() { return plugin.get(); }
    KeyControl& keys() { return plugin->getKeyControl(); }

    int32_t index(const char* name) {
        for (int32_t i = 0; i < plugin->getParamCount(); ++i)
            if (std::strcmp(plugin->getParams()[i].name, name) == 0) return i;
        return -1;
    }
    void set(const char* name, float value) { plugin->setParameter(index(name), value); }

    // A plain voice: sine, no transposition, open filter without resonance, organ envelope,
    // no modulation, no echo or chorus.
    void neutral() {
        const std::pair<const char*, float> values[] = {
            {"Osc1Form", 0.25f},   {"Osc1Tune", 0.5f},       {"Osc1PW", 0.0f},        {"Vcf1Cutoff", 1.0f},
            {"Vcf1Resonance", 0},  {"Vcf1FilterType", 0},    {"Eg1Attack", 0},        {"Eg1Decay", 1.0f},
            {"Eg1Sustain", 1.0f},  {"Eg1Release", 0},        {"Eg1Osc1FreqMod", 0.5f}, {"Eg1Vcf1Mod", 0.5f},
            {"Lfo1Osc1FreqMod", 0}, {"Lfo1Osc1PWMod", 0},    {"Lfo1Vcf1Mod", 0},      {"Lfo1Vca1Mod", 0},
            {"DelayLevel", 0},     {"ChorusDepth", 0},       {"Glide", 0},            {"Volume", 0.5f},
            {"Pan", 0.5f},         {"EgADAttack", 0},        {"EgADDecay", 1.0f},     {"Lfo1Sync", 0}};
        for (const auto& [name, value] : values) set(name, value);
    }

    // MIDI goes out with the next render, at its first frame.
    void midi(int status, int d1, int d2) { pending.midi(0, status, d1, d2); }
    void noteOn(int note, int velocity = 127) { midi(0x90, note, velocity); }
    void noteOff(int note) { midi(0x80, note, 0); }

    Stereo render(int32_t frames, int32_t block = 512) {
        Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
        for (int32_t done = 0; done < frames; done += block) {
            flushEvents();
            const int32_t n = frames - done < block ? frames - done : block;
            float* channels[2] = {out.left.data() + done, out.right.data() + done};
            plugin->processReplacing(nullptr, channels, n);
        }
        return out;
    }

    float rate;

private:
    void flushEvents() {
        if (pending.empty()) return;
        plugin->processEvents(pending.get());
        pending.clear();
    }

    std::unique_ptr<SynthPlugin> plugin;
    support::EventList pending;
};

// Frequency from the rising zero crossings, interpolated between samples.
inline double zeroCrossingHz(const std::vector<float>& x, double rate, size_t from = 0) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// Amplitude of one frequency (a single DFT bin over x[from .. from + n)).
inline double binAmplitude(const std::vector<float>& x, double hz, double rate, size_t from, size_t n) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<double>(x[from + i]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    return 2.0 * std::abs(sum) / static_cast<double>(n);
}

inline double rms(const std::vector<float>& x, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
}

inline float peak(const std::vector<float>& x) {
    float p = 0;
    for (float v : x) p = std::fmax(p, std::fabs(v));
    return p;
}

}  // namespace rig
