// brisklet bench: the same workload through Brisklet and through other plug-ins, in one run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/BenchWorkload.h"
#include "tools/CommandError.h"
#include "tools/HostQueries.h"
#include "tools/PluginHost.h"
#include "tools/Renderer.h"
#include "tools/Song.h"
#include "tools/commands.h"

namespace {

struct BenchOptions {
    std::vector<std::string> peers;  // plug-ins compared with Brisklet
    int rounds = 7;                  // timed rounds; the best and the median are reported
    double seconds = 20;             // workload length
    std::string plugin;              // Brisklet
};

struct Contender {
    std::string path;                  // shared object
    std::string name;                  // its effect name, or the file name
    std::unique_ptr<PluginHost> host;  // loaded once, played every round
    std::vector<double> factors;       // real-time factor of each timed round
};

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

    const Song song = benchWorkload(o.seconds);
    std::printf(
        "Workload: 8 voices held %.1f s then released, %.1f s at %.0f Hz in %d-frame blocks; "
        "best and median of %d rounds after a warm-up\n",
        song.lastNoteFrame / kBenchRate, o.seconds, kBenchRate, kBenchBlock, o.rounds);
    // An untimed round first brings code, tables and buffers into the caches and the clock up to
    // speed. The rounds then interleave the plug-ins, so a change in the machine's speed touches
    // all alike.
    for (Contender& c : contenders) playBenchRound(*c.host, song, o.seconds);
    for (int round = 0; round < o.rounds; ++round)
        for (Contender& c : contenders) c.factors.push_back(playBenchRound(*c.host, song, o.seconds));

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
