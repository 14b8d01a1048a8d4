// Cost per rendered frame of the whole engine (44.1 kHz, 512-frame blocks) and of each module's
// Module::process on its own, on the inputs that playing leaves behind. items/s are frames per
// second; "realtime" is how many times faster than real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/DelayChorus.h"
#include "engine/Envelopes.h"
#include "engine/Lfo.h"
#include "engine/Osc.h"
#include "engine/SynthPlugin.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"
#include "engine/VoiceChain.h"
#include "host/vst2/aeffect.h"
#include "tests/support/FactoryPrograms.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kSpaceChorus = 8;  // echo and chorus on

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

void renderBlocks(SynthPlugin& synth, int blocks) {
    float left[kBlock], right[kBlock];
    float* out[2] = {left, right};
    for (int b = 0; b < blocks; ++b) synth.processReplacing(nullptr, out, kBlock);
}

void sendNotes(SynthPlugin& synth, int voices, int status) {
    VstMidiEvent notes[8] = {};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* list[8];
    } events{voices, 0, {}};
    for (int i = 0; i < voices; ++i) {
        notes[i].type = kVstMidiType;
        notes[i].byteSize = sizeof(VstMidiEvent);
        notes[i].midiData[0] = static_cast<char>(status);
        notes[i].midiData[1] = static_cast<char>(48 + 3 * i);
        notes[i].midiData[2] = 100;
        events.list[i] = reinterpret_cast<VstEvent*>(&notes[i]);
    }
    synth.processEvents(reinterpret_cast<VstEvents*>(&events));
}

// An instrument at 44.1 kHz playing `program` with `voices` keys held for a second (0: silent,
// no note ever played).
std::unique_ptr<SynthPlugin> playing(int program, int voices) {
    auto synth = std::make_unique<SynthPlugin>(&hostCallback);
    synth->setSampleRate(static_cast<float>(kRate));
    support::loadFactoryProgram(*synth, program);
    if (voices > 0) sendNotes(*synth, voices, 0x90);
    renderBlocks(*synth, 90);
    return synth;
}

void realTime(benchmark::State& state, int64_t frames) {
    state.SetItemsProcessed(frames);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}

void timeBlocks(benchmark::State& state, std::vector<std::unique_ptr<SynthPlugin>>& synths) {
    float left[kBlock], right[kBlock];
    float* out[2] = {left, right};
    int64_t frames = 0;
    for (auto _ : state) {
        for (auto& synth : synths) synth->processReplacing(nullptr, out, kBlock);
        benchmark::DoNotOptimize(left[kBlock - 1]);
        frames += kBlock;
    }
    realTime(state, frames);
}

// Arguments: program, held voices (0: never played).
void BM_Engine(benchmark::State& state) {
    std::vector<std::unique_ptr<SynthPlugin>> synths;
    synths.push_back(playing(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    timeBlocks(state, synths);
}
BENCHMARK(BM_Engine)->ArgNames({"program", "voices"})->ArgsProduct({{0, kSpaceChorus}, {0, 1, 4, 8}});

// The same with the four-lane SSE loop that processors without AVX2 run.
void BM_EngineFourWide(benchmark::State& state) {
    std::vector<std::unique_ptr<SynthPlugin>> synths;
    synths.push_back(playing(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    synths.front()->voiceChain->eightWide = false;
    timeBlocks(state, synths);
}
BENCHMARK(BM_EngineFourWide)->ArgNames({"program", "voices"})->ArgsProduct({{0, kSpaceChorus}, {8}});

// Eight voices played, released and rendered until their release and the echo have died away.
void BM_EngineAfterRelease(benchmark::State& state) {
    std::vector<std::unique_ptr<SynthPlugin>> synths;
    synths.push_back(playing(static_cast<int>(state.range(0)), 8));
    sendNotes(*synths.front(), 8, 0x80);
    renderBlocks(*synths.front(), static_cast<int>(60 * kRate / kBlock));
    timeBlocks(state, synths);
}
BENCHMARK(BM_EngineAfterRelease)->ArgName("program")->Arg(0)->Arg(kSpaceChorus);

// A session: N instances of Space Chorus, K of them holding eight voices, the rest never played.
// Frames are the session's, so the time per frame is that of all N instances together.
void BM_Session(benchmark::State& state) {
    std::vector<std::unique_ptr<SynthPlugin>> synths;
    for (int i = 0; i < state.range(0); ++i) synths.push_back(playing(kSpaceChorus, i < state.range(1) ? 8 : 0));
    timeBlocks(state, synths);
}
BENCHMARK(BM_Session)->ArgNames({"instances", "playing"})->Args({16, 0})->Args({16, 3})->Args({16, 16});

// One module's Module::process in 88-frame sub-blocks, as at 44.1 kHz. The argument is the control
// tick flag: 1 in every sub-block (what playing costs, a tick falls in nearly every one), 0 for
// the per-sample loop alone.
template <typename M>
void BM_Module(benchmark::State& state, M* SynthPlugin::*field) {
    auto synth = playing(0, 8);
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
    auto synth = playing(0, 8);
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
