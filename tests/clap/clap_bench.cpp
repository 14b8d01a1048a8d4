// Times Brisklet.clap against the same instrument as a VST 2 plug-in (Brisklet.so), side by side in
// one run: no note and eight keys held, 10 seconds at 44.1 kHz in 512- and in 64-frame blocks, a
// warm-up round and then rounds that alternate between the two. Only the plug-ins' own calls are
// timed (process for CLAP, processEvents and processReplacing for VST 2); the CLAP host hands a
// transport with every block, as CLAP hosts do. "asleep" is no note after 25 seconds of none
// (not timed), when the CLAP build answers sleep; a host that calls it on all the same pays that.
//
//   clap_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/clap/ClapHost.h"
#include "tests/support/BenchRounds.h"
#include "tests/support/TempFolder.h"
#include "tools/BenchWorkload.h"
#include "tools/PluginHost.h"

namespace {

constexpr double kSeconds = 10;
constexpr double kTempo = 120;
constexpr int64_t kPreRoll = static_cast<int64_t>(25 * kBenchRate);  // longer than the silence before sleep
using Clock = std::chrono::steady_clock;

int64_t totalFrames() { return static_cast<int64_t>(kSeconds * kBenchRate); }

// The song's events inside [pos, pos + frames), with their frames in the block.
template <typename Add>
void eventsOf(const Song& song, size_t& next, int64_t pos, int frames, Add add) {
    for (; next < song.events.size() && song.events[next].frame < pos + frames; ++next) {
        const SongEvent& e = song.events[next];
        add(static_cast<uint32_t>(std::max<int64_t>(e.frame - pos, 0)), e.data);
    }
}

// Nanoseconds per frame in the CLAP build's process calls.
double playClap(claphost::Library& library, const Song& song, int block, int64_t preRoll) {
    claphost::Host host(library);
    if (!host.create() || !host.activate(kBenchRate, static_cast<uint32_t>(block)) || !host.startProcessing()) {
        std::fprintf(stderr, "clap_bench: no CLAP instance\n");
        std::exit(1);
    }
    clap_event_transport_t transport = claphost::transportAt(kTempo);
    transport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
    std::vector<float> l(block), r(block);
    float* channels[2] = {l.data(), r.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    clap_process_t p{0, 0, &transport, nullptr, &output, 0, 1, nullptr, &host.out.list};
    size_t next = 0;
    Clock::duration inPlugin{};
    for (int64_t pos = -preRoll; pos < totalFrames(); pos += block) {
        const int frames = static_cast<int>(std::min<int64_t>(block, totalFrames() - pos));
        host.events.clear();
        if (pos >= 0)
            eventsOf(song, next, pos, frames, [&](uint32_t at, const uint8_t* d) { host.events.add(claphost::midi(at, d[0], d[1], d[2])); });
        const double seconds = static_cast<double>(pos + preRoll) / kBenchRate;
        transport.song_pos_beats = static_cast<clap_beattime>(seconds * kTempo / 60 * CLAP_BEATTIME_FACTOR);
        transport.song_pos_seconds = static_cast<clap_sectime>(seconds * CLAP_SECTIME_FACTOR);
        p.steady_time = pos + preRoll, p.frames_count = static_cast<uint32_t>(frames), p.in_events = host.events.input();
        const auto start = Clock::now();
        host.plugin->process(host.plugin, &p);
        if (pos >= 0) inPlugin += Clock::now() - start;
    }
    return std::chrono::duration<double>(inPlugin).count() * 1e9 / static_cast<double>(totalFrames());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    support::TempFolder folder("brisklet-clap-bench-");
    std::filesystem::copy_file(BRISKLET_CLAP_FILE, folder.file("Brisklet.clap"));
    std::filesystem::copy_file(BRISKLET_VST2_FILE, folder.file("Brisklet.so"));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);  // debug.log goes with the copies
    {
        claphost::Library library(folder.file("Brisklet.clap"));
        if (library.entry == nullptr) {
            std::fprintf(stderr, "clap_bench: %s\n", library.error.c_str());
            return 1;
        }
        std::printf("%-10s %6s %22s %22s %16s\n", "workload", "block", "VST 2 best / median", "CLAP best / median",
                    "CLAP/VST2 b / m");
        for (int block : {512, 64}) {
            struct Row {
                const char* name;
                int voices;
                int64_t preRoll;
            };
            for (const Row& w : {Row{"idle", 0, 0}, Row{"8 voices", 8, 0}, Row{"asleep", 0, kPreRoll}}) {
                const Song song = benchWorkload(w.voices, kSeconds);
                const auto [vst, clap] = support::alternatingRounds(
                    rounds,
                    [&] {
                        return support::vst2Round(folder.file("Brisklet.so"), song, block, kSeconds, kBenchRate, kTempo,
                                                  w.preRoll);
                    },
                    [&] { return playClap(library, song, block, w.preRoll); });
                std::printf("%-10s %6d %10.2f / %6.2f ns %10.2f / %6.2f ns %7.3f / %6.3f\n", w.name, block, vst.best(),
                            vst.median(), clap.best(), clap.median(), clap.best() / vst.best(), clap.median() / vst.median());
            }
        }
    }
    std::filesystem::current_path(previous);
    return 0;
}
