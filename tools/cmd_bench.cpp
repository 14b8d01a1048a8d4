// brisklet bench: the same workload through Brisklet and through other plug-ins, in one run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/CommandError.h"
#include "tools/HostQueries.h"
#include "tools/Renderer.h"
#include "tools/commands.h"

namespace {

constexpr double kRate = 44100;
constexpr int kBlock = 512;
constexpr int kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};

struct BenchOptions {
    std::vector<std::string> peers;  // plug-ins compared with Brisklet
    int rounds = 3;                  // best of
    double seconds = 20;             // workload length
    std::string plugin;              // Brisklet
};

// Eight voices held for four fifths of the time, then released for the rest.
Song workload(double seconds) {
    Song song;
    song.tempos.push_back({0, 120});
    const int64_t release = std::llround(seconds * 0.8 * kRate);
    for (int key : kChord) song.events.push_back({0, -1, {0x90, static_cast<uint8_t>(key), 100}});
    for (int key : kChord) song.events.push_back({release, -1, {0x80, static_cast<uint8_t>(key), 64}});
    song.lastNoteFrame = release;
    return song;
}

struct Contender {
    std::string path;                   // shared object
    std::string name;                   // its effect name, or the file name
    std::unique_ptr<PluginHost> host;   // loaded once, played every round
    double best = 0;                    // best real-time factor so far
};

void bench(const BenchOptions& o) {
    std::vector<Contender> contenders;
    for (const std::string& path : [&] {
             std::vector<std::string> all{o.plugin};
             all.insert(all.end(), o.peers.begin(), o.peers.end());
             return all;
         }()) {
        Contender c;
        c.path = path;
        c.host = loadOrFail(path);
        c.name = queryText(*c.host, effGetEffectName);
        if (c.name.empty()) c.name = std::filesystem::path(path).stem().string();
        contenders.push_back(std::move(c));
    }

    const Song song = workload(o.seconds);
    RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    settings.tailSeconds = o.seconds - song.lastNoteFrame / kRate;

    std::printf("Workload: 8 voices held %.1f s then released, %.1f s at %.0f Hz in %d-frame blocks; best of %d rounds\n",
                song.lastNoteFrame / kRate, o.seconds, kRate, kBlock, o.rounds);
    // Rounds interleave the plug-ins, so a change in the machine's speed touches all alike.
    for (int round = 0; round < o.rounds; ++round)
        for (Contender& c : contenders) {
            const RenderResult r = renderSong(*c.host, song, settings);
            c.best = std::max(c.best, r.realTimeFactor(kRate));
        }

    const double reference = contenders.front().best;
    std::printf("%-16s %14s %14s  %s\n", "plug-in", "x real time", "Brisklet / it", "file");
    for (const Contender& c : contenders)
        std::printf("%-16s %13.1fx %14.2f  %s\n", c.name.c_str(), c.best,
                    c.best > 0 ? reference / c.best : 0.0, c.path.c_str());
}

}  // namespace

void addBenchCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand("bench", "Real-time factor of Brisklet and of other plug-ins on one workload");
    auto o = std::make_shared<BenchOptions>();
    o->plugin = defaultPluginPath();
    cmd->add_option("--vs", o->peers, "Another VST 2 instrument to measure (repeatable)")->allow_extra_args(false);
    cmd->add_option("--rounds", o->rounds, "Rounds; the best of them counts")->check(CLI::Range(1, 100));
    cmd->add_option("--seconds", o->seconds, "Length of the workload in seconds")->check(CLI::Range(0.1, 3600.0));
    cmd->add_option("--plugin", o->plugin, "The plug-in the others are compared with (default: Brisklet.so beside this program)");
    cmd->callback([o] { bench(*o); });
}
