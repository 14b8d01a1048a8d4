// Times Brisklet.vst3 against the VST 2 build (Brisklet.so) side by side in one run: no note and
// eight keys held, 10 seconds at 44.1 kHz in 512- and in 64-frame blocks, a warm-up round and then
// rounds that alternate between the two. Only the plug-ins' own calls are timed (process for VST 3;
// processEvents and processReplacing for VST 2), with the same events and a rolling transport in
// each; the hosts' work between the calls is not.
//
//   vst3_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/BenchRounds.h"
#include "tests/support/TempFolder.h"
#include "tests/vst3/Vst3Host.h"
#include "tools/BenchWorkload.h"
#include "tools/PluginHost.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 10;

// The song's events of the block from pos, frames long.
template <typename Add>
void eventsOf(const Song& song, size_t& next, int64_t pos, int frames, Add add) {
    for (; next < song.events.size() && song.events[next].frame < pos + frames; ++next) {
        const SongEvent& e = song.events[next];
        if (e.program < 0) add(static_cast<int>(std::max<int64_t>(e.frame - pos, 0)), e.data);
    }
}

double vst3Round(vst3host::Module& module, const Song& song, int block) {
    using namespace vst3host;
    std::string error;
    auto instance = Instance::create(module, error);
    if (!instance || !instance->start(kBenchRate, block)) std::fprintf(stderr, "vst3_bench: %s\n", error.c_str()), std::exit(1);
    ProcessContext context{};
    context.sampleRate = kBenchRate, context.tempo = 120;
    context.timeSigNumerator = context.timeSigDenominator = 4;
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kTimeSigValid;
    EventList events;
    events.events.reserve(64);
    const int64_t total = static_cast<int64_t>(kSeconds * kBenchRate);
    size_t next = 0;
    Clock::duration inPlugin{};
    for (int64_t pos = 0; pos < total; pos += block) {
        const int frames = static_cast<int>(std::min<int64_t>(block, total - pos));
        events.events.clear();
        eventsOf(song, next, pos, frames, [&](int at, const uint8_t* d) {
            if ((d[0] & 0xF0) == 0x90 && d[2] > 0) events.noteOn(at, d[1], d[2] / 127.0f);
            else events.noteOff(at, d[1]);
        });
        const auto start = Clock::now();
        instance->process(frames, &events, nullptr, nullptr, &context);
        inPlugin += Clock::now() - start;
        context.projectTimeSamples += frames;
        context.projectTimeMusic += frames / kBenchRate * 2.0;
    }
    return std::chrono::duration<double>(inPlugin).count() * 1e9 / static_cast<double>(total);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    namespace fs = std::filesystem;
    support::TempFolder folder("brisklet-vst3-bench-");
    fs::copy(BRISKLET_VST3_BUNDLE, folder.path / "Brisklet.vst3", fs::copy_options::recursive);
    fs::create_directories(folder.path / "vst2");
    fs::copy(BRISKLET_VST2_LIBRARY, folder.path / "vst2" / "Brisklet.so");
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path);  // debug.log goes with the copies
    std::string error;
    auto module = vst3host::Module::load((folder.path / "Brisklet.vst3/Contents/x86_64-linux/Brisklet.so").string(), error);
    if (!module) return std::fprintf(stderr, "vst3_bench: %s\n", error.c_str()), 1;
    const std::string library = (folder.path / "vst2" / "Brisklet.so").string();

    std::printf("%-10s %6s %22s %22s %16s\n", "workload", "block", "VST 2 best / median", "VST 3 best / median",
                "VST3/VST2 b / m");
    for (int block : {512, 64}) {
        for (const BenchWorkload& w : kBenchWorkloads) {
            if (w.voices == 1) continue;
            const Song song = benchWorkload(w.voices, kSeconds);
            const auto [v2, v3] = support::alternatingRounds(
                rounds, [&] { return support::vst2Round(library, song, block, kSeconds, kBenchRate, 120); },
                [&] { return vst3Round(*module, song, block); });
            std::printf("%-10s %6d %10.2f / %6.2f ns %10.2f / %6.2f ns %7.3f / %6.3f\n", w.name, block, v2.best(),
                        v2.median(), v3.best(), v3.median(), v3.best() / v2.best(), v3.median() / v2.median());
        }
    }
    module.reset();
    fs::current_path(previous);
    return 0;
}
