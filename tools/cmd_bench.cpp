// brisklet bench: the same workload through Brisklet and through other plug-ins, in one run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/CommandError.h"
#include "tools/HostQueries.h"
#include "tools/PluginHost.h"
#include "tools/Renderer.h"
#include "tools/Song.h"
#include "tools/commands.h"

namespace {

constexpr double kRate = 44100;
constexpr int kBlock = 512;
constexpr int kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};

struct BenchOptions {
    std::vector<std::string> peers;  // plug-ins compared with Brisklet
    int rounds = 7;                  // timed rounds; the best and the median are reported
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
    std::string path;                  // shared object
    std::string name;                  // its effect name, or the file name
    std::unique_ptr<PluginHost> host;  // loaded once, played every round
    std::vector<double> factors;       // real-time factor of each timed round
};

// Plays the workload through the plug-in as a host does and returns the plug-in's own real-time
// factor: only its calls are timed, since the host's bookkeeping between them is the same for
// every plug-in and would otherwise shrink the ratio of a fast plug-in to a slow one.
double play(PluginHost& host, const Song& song, double seconds) {
    RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    settings.tailSeconds = seconds - song.lastNoteFrame / kRate;
    return renderSong(host, song, settings).pluginRealTimeFactor(kRate);
}

double best(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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
    std::printf(
        "Workload: 8 voices held %.1f s then released, %.1f s at %.0f Hz in %d-frame blocks; "
        "best and median of %d rounds after a warm-up\n",
        song.lastNoteFrame / kRate, o.seconds, kRate, kBlock, o.rounds);
    // An untimed round first brings code, tables and buffers into the caches and the clock up to
    // speed. The rounds then interleave the plug-ins, so a change in the machine's speed touches
    // all alike.
    for (Contender& c : contenders) play(*c.host, song, o.seconds);
    for (int round = 0; round < o.rounds; ++round)
        for (Contender& c : contenders) c.factors.push_back(play(*c.host, song, o.seconds));

    const double reference = best(contenders.front().factors);
    const double referenceMedian = median(contenders.front().factors);
    std::printf("%-16s %14s %14s %10s %10s  %s\n", "plug-in", "x real time", "Brisklet / it", "median", "median /",
                "file");
    for (const Contender& c : contenders) {
        const double top = best(c.factors), mid = median(c.factors);
        std::printf("%-16s %13.1fx %14.2f %9.1fx %10.2f  %s\n", c.name.c_str(), top, top > 0 ? reference / top : 0.0,
                    mid, mid > 0 ? referenceMedian / mid : 0.0, c.path.c_str());
    }
}

}  // namespace

void addBenchCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand("bench", "Real-time factor of Brisklet and of other plug-ins on one workload");
    auto o = std::make_shared<BenchOptions>();
    o->plugin = defaultPluginPath();
    cmd->add_option("--vs", o->peers, "Another VST 2 instrument to measure (repeatable)")->allow_extra_args(false);
    cmd->add_option("--rounds", o->rounds, "Timed rounds after a warm-up; the best and the median count")
        ->check(CLI::Range(1, 100));
    cmd->add_option("--seconds", o->seconds, "Length of the workload in seconds")->check(CLI::Range(0.1, 3600.0));
    cmd->add_option("--plugin", o->plugin,
                    "The plug-in the others are compared with (default: Brisklet.so beside this program)");
    cmd->callback([o] { bench(*o); });
}
