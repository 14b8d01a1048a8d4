// Cost per rendered frame of the whole engine (eight held voices, 44.1 kHz, 512-frame blocks)
// and of each module's Module::process on its own, on the inputs that playing leaves behind.
// items/s are frames per second; "realtime" is how many times faster than real time.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/DelayChorus.h"
#include "engine/Envelopes.h"
#include "engine/Lfo.h"
#include "engine/Osc.h"
#include "engine/SynthPlugin.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"
#include "host/vst2/aeffect.h"

namespace {

constexpr double kRate = 44100.0;

VstTimeInfo timeInfo = [] {
    VstTimeInfo t{};
    t.tempo = 120;
    t.sampleRate = kRate;
    t.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
    return t;
}();

VstIntPtr VSTCALL hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetTime) return reinterpret_cast<VstIntPtr>(&timeInfo);
    return 0;
}

// An instrument at 44.1 kHz playing program `program` with eight keys held for a second.
std::unique_ptr<SynthPlugin> eightVoices(int program) {
    auto synth = std::make_unique<SynthPlugin>(&hostCallback);
    synth->setSampleRate(static_cast<float>(kRate));
    synth->setProgram(program);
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
    synth->processEvents(reinterpret_cast<VstEvents*>(&events));
    float left[512], right[512];
    float* out[2] = {left, right};
    for (int b = 0; b < 90; ++b) synth->processReplacing(nullptr, out, 512);
    return synth;
}

void realTime(benchmark::State& state, int64_t frames) {
    state.SetItemsProcessed(frames);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}

void BM_Engine(benchmark::State& state) {
    auto synth = eightVoices(static_cast<int>(state.range(0)));
    float left[512], right[512];
    float* out[2] = {left, right};
    int64_t frames = 0;
    for (auto _ : state) {
        synth->processReplacing(nullptr, out, 512);
        benchmark::DoNotOptimize(left[511]);
        frames += 512;
    }
    realTime(state, frames);
}
// Program 0 ("Default") and 8 ("Space Chorus", echo and chorus on).
BENCHMARK(BM_Engine)->Arg(0)->Arg(8);

// One module's Module::process in 88-frame sub-blocks, as at 44.1 kHz. The argument is the control
// tick flag: 1 in every sub-block (what playing costs, a tick falls in nearly every one), 0 for
// the per-sample loop alone.
template <typename M>
void BM_Module(benchmark::State& state, M* SynthPlugin::*field) {
    auto synth = eightVoices(0);
    Module& module = *(synth.get()->*field);
    const auto tick = static_cast<int32_t>(state.range(0));
    int64_t frames = 0;
    for (auto _ : state) {
        module.process(88, tick);
        frames += 88;
    }
    benchmark::ClobberMemory();
    realTime(state, frames);
}
BENCHMARK_CAPTURE(BM_Module, Osc, &SynthPlugin::osc1)->Arg(1)->Arg(0);
BENCHMARK_CAPTURE(BM_Module, Vcf, &SynthPlugin::vcf1)->Arg(1)->Arg(0);
BENCHMARK_CAPTURE(BM_Module, Vca, &SynthPlugin::vca1)->Arg(1);
BENCHMARK_CAPTURE(BM_Module, DelayChorus, &SynthPlugin::delayChorus)->Arg(1);
BENCHMARK_CAPTURE(BM_Module, Eg, &SynthPlugin::eg1)->Arg(1);
BENCHMARK_CAPTURE(BM_Module, Lfo, &SynthPlugin::lfo1)->Arg(1);
BENCHMARK_CAPTURE(BM_Module, EgAD, &SynthPlugin::egAD)->Arg(1);

// The oscillator's cost depends on its form: Rnd is scalar, the others vector.
void BM_OscForm(benchmark::State& state) {
    auto synth = eightVoices(0);
    synth->setParameter(4, static_cast<float>(state.range(0)) / 4.0f);  // Osc1Form
    int64_t frames = 0;
    for (auto _ : state) {
        synth->osc1->process(88, 1);
        frames += 88;
    }
    benchmark::ClobberMemory();
    realTime(state, frames);
}
BENCHMARK(BM_OscForm)->DenseRange(0, 4);

}  // namespace

BENCHMARK_MAIN();
