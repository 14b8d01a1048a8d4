// brisklet bench: the same workload through Brisklet and through other plug-ins, in one run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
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
    double seconds = 10;             // length of each workload
    std::string plugin;              // Brisklet
};

struct Contender {
    std::string path;                  // shared object
    std::string name;                  // its effect name, or the file name
    std::unique_ptr<PluginHost> host;  // loaded once, played every round
    std::vector<double> nanoseconds[std::size(kBenchWorkloads)];  // per frame, per timed round
};

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<Contender> loadContenders(const BenchOptions& o) {
    std::vector<std::string> paths{o.plugin};
    paths.insert(paths.end(), o.peers.begin(), o.peers.end());
    std::vector<Contender> contenders;
    for (const std::string& path : paths) {
        Contender c;
        c.path = path;
        c.host = loadOrFail(path);
        c.name = queryText(*c.host, effGetEffectName);
        if (c.name.empty()) c.name = std::filesystem::path(path).stem().string();
        contenders.push_back(std::move(c));
    }
    return contenders;
}

void report(const std::vector<Contender>& contenders, size_t w) {
    const double reference = best(contenders.front().nanoseconds[w]);
    const double referenceMedian = median(contenders.front().nanoseconds[w]);
    std::printf("%s:\n", kBenchWorkloads[w].name);
    for (const Contender& c : contenders) {
        const double top = best(c.nanoseconds[w]), mid = median(c.nanoseconds[w]);
        std::printf("  %-16s %9.2f ns %10.2fx %9.2f ns %10.2fx  %s\n", c.name.c_str(), top,
                    reference > 0 ? top / reference : 0.0, mid, referenceMedian > 0 ? mid / referenceMedian : 0.0,
                    c.path.c_str());
    }
}

void bench(const BenchOptions& o) {
    std::vector<Contender> contenders = loadContenders(o);
    std::printf(
        "Workloads: no note, 1 key and 8 keys held, %.1f s each at %.0f Hz in %d-frame blocks; time inside the "
        "plug-in per frame, best and median of %d rounds after a warm-up\n",
        o.seconds, kBenchRate, kBenchBlock, o.rounds);
    std::printf("  %-16s %12s %11s %12s %11s  %s\n", "plug-in", "best", "/ Brisklet", "median", "/ Brisklet", "file");
    for (size_t w = 0; w < std::size(kBenchWorkloads); ++w) {
        const Song song = benchWorkload(kBenchWorkloads[w].voices, o.seconds);
        // An untimed round first brings code, tables and buffers into the caches and the clock up
        // to speed. The rounds then interleave the plug-ins, so a change in the machine's speed
        // touches all alike.
        for (Contender& c : contenders) playBenchRound(*c.host, song, o.seconds);
        for (int round = 0; round < o.rounds; ++round)
            for (Contender& c : contenders) c.nanoseconds[w].push_back(playBenchRound(*c.host, song, o.seconds));
        report(contenders, w);
    }
}

}  // namespace

void addBenchCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand(
        "bench", "Time per frame of Brisklet and of other plug-ins, idle and playing 1 and 8 voices");
    auto o = std::make_shared<BenchOptions>();
    o->plugin = defaultPluginPath();
    cmd->add_option("--vs", o->peers, "Another VST 2 instrument to measure (repeatable)")->allow_extra_args(false);
    cmd->add_option("--rounds", o->rounds, "Timed rounds after a warm-up; the best and the median count")
        ->check(CLI::Range(1, 100));
    cmd->add_option("--seconds", o->seconds, "Length of each workload in seconds")->check(CLI::Range(0.1, 3600.0));
    cmd->add_option(
        "--plugin", o->plugin,
        "The plug-in the others are compared with (default: Brisklet.so beside this program or in ../lib/vst)");
    cmd->callback([o] { bench(*o); });
}
