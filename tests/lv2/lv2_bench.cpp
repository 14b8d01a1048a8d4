// Times Brisklet.lv2 against the same Brisklet.so as a VST 2 plug-in, side by side in one run: no
// note and eight keys held, 10 seconds at 44.1 kHz in 512-frame blocks each, a warm-up round and
// then rounds that alternate between the two. Only the plug-ins' own calls are timed (run for LV2,
// processEvents and processReplacing for VST 2), not the hosts' work between them.
//
//   lv2_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/lv2/Lv2Host.h"
#include "tests/support/BenchRounds.h"
#include "tools/BenchWorkload.h"
#include "tools/PluginHost.h"

namespace {

constexpr double kSeconds = 10;

// The workload through a new LV2 instance; nanoseconds per frame spent in run().
double playLv2Round(lv2host::World& world, const Song& song) {
    lv2host::Instance instance(world, kBenchRate, kBenchBlock);
    instance.connectAll(kBenchBlock);
    instance.activate();
    instance.position(0, 120, 1, 0.0);
    const int64_t total = static_cast<int64_t>(kSeconds * kBenchRate);
    size_t next = 0;
    std::chrono::steady_clock::duration inPlugin{};
    for (int64_t pos = 0; pos < total; pos += kBenchBlock) {
        const int frames = static_cast<int>(std::min<int64_t>(kBenchBlock, total - pos));
        for (; next < song.events.size() && song.events[next].frame < pos + frames; ++next) {
            const SongEvent& e = song.events[next];
            instance.midi(static_cast<uint32_t>(std::max<int64_t>(e.frame - pos, 0)), e.data[0], e.data[1], e.data[2]);
        }
        instance.closeEvents();
        const auto start = std::chrono::steady_clock::now();
        lilv_instance_run(instance.instance, static_cast<uint32_t>(frames));
        inPlugin += std::chrono::steady_clock::now() - start;
        instance.resetEvents();
    }
    return std::chrono::duration<double>(inPlugin).count() * 1e9 / static_cast<double>(total);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    lv2host::World world(BRISKLET_LV2_BUNDLE);
    if (world.plugin == nullptr) {
        std::fprintf(stderr, "lv2_bench: no %s in %s\n", kPluginUri, BRISKLET_LV2_BUNDLE);
        return 1;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(world.folder.path);  // debug.log goes with the copy
    const std::string library = (world.folder.path / "Brisklet.lv2" / "Brisklet.so").string();

    std::printf("%-10s %22s %22s %16s\n", "workload", "VST 2 best / median", "LV2 best / median", "LV2/VST2 b / m");
    for (const BenchWorkload& w : kBenchWorkloads) {
        if (w.voices == 1) continue;
        const Song song = benchWorkload(w.voices, kSeconds);
        const auto [vst, lv2] = support::alternatingRounds(
            rounds,
            [&] {
                std::string error;
                auto host = PluginHost::load(library, error);
                if (!host) std::fprintf(stderr, "lv2_bench: %s\n", error.c_str()), std::exit(1);
                return playBenchRound(*host, song, kSeconds);
            },
            [&] { return playLv2Round(world, song); });
        std::printf("%-10s %10.2f / %6.2f ns %10.2f / %6.2f ns %7.3f / %6.3f\n", w.name, vst.best(), vst.median(),
                    lv2.best(), lv2.median(), lv2.best() / vst.best(), lv2.median() / vst.median());
    }
    std::filesystem::current_path(previous);
    return 0;
}
