// A host built for both platforms, so that Brisklet.so and Brisklet.dll (under Wine) can be
// compared on the same songs through the command-line host's own player:
//   cross_host render PLUGIN OUT.raw        the demo and every factory program at 44.1 and 96 kHz
//   cross_host compare PLUGIN REFERENCE.raw the same, compared with another build's rendering
//   cross_host bench PLUGIN                 time per frame on `brisklet bench`'s workloads: one
//                                           row per workload, "name<TAB>best<TAB>median" in ns
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/BenchWorkload.h"
#include "tools/Demo.h"
#include "tools/HostQueries.h"
#include "tools/PluginHost.h"
#include "tools/Renderer.h"

namespace {

constexpr int kFactoryPrograms = 11;
constexpr double kRates[] = {44100, 96000};
constexpr int kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};

// One factory program: a chord with the modulation wheel and the bend moved, released after a second.
Song programSong(int program, double rate) {
    Song song;
    song.tempos.push_back({0, 120});
    song.events.push_back({0, program, {}});
    for (int key : kChord) song.events.push_back({17, -1, {0x90, static_cast<uint8_t>(key), 100}});
    song.events.push_back({std::llround(0.25 * rate), -1, {0xB0, 1, 90}});
    song.events.push_back({std::llround(0.5 * rate), -1, {0xE0, 0x60, 0x5D}});
    const int64_t release = std::llround(rate);
    for (int key : kChord) song.events.push_back({release, -1, {0x80, static_cast<uint8_t>(key), 64}});
    song.lastNoteFrame = release;
    return song;
}

// Left and right interleaved, each song from a freshly loaded library and a new instance.
bool renderAll(const std::string& path, std::vector<float>& out) {
    for (double rate : kRates)
        for (int song = -1; song < kFactoryPrograms; ++song) {
            std::string error;
            std::unique_ptr<PluginHost> host = PluginHost::load(path, error);
            if (!host) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
            const PluginHost& queried = *host;
            const Song played =
                song < 0 ? makeDemoSong(rate, [&](const std::string& name) { return findProgram(queried, name); })
                         : programSong(song, rate);
            RenderSettings settings;
            settings.sampleRate = rate;
            settings.tailSeconds = song < 0 ? 2.0 : 0.5;
            settings.sink = [&](const float* left, const float* right, int frames) {
                for (int i = 0; i < frames; ++i) {
                    out.push_back(left[i]);
                    out.push_back(right[i]);
                }
            };
            renderSong(*host, played, settings);
        }
    return !out.empty();
}

int compare(const std::vector<float>& rendered, const char* referencePath) {
    std::ifstream in(referencePath, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> reference(bytes.size() / sizeof(float));
    std::memcpy(reference.data(), bytes.data(), reference.size() * sizeof(float));
    if (rendered.size() != reference.size()) {
        std::fprintf(stderr, "%zu samples rendered, %zu in the reference\n", rendered.size(), reference.size());
        return 1;
    }
    size_t differing = 0;
    double largest = 0;
    for (size_t i = 0; i < rendered.size(); ++i) {
        differing += rendered[i] != reference[i];
        largest = std::max(largest, std::fabs(static_cast<double>(rendered[i]) - reference[i]));
    }
    std::printf("%zu samples, %zu differ, largest difference %g\n", rendered.size(), differing, largest);
    return differing == 0 ? 0 : 1;
}

int bench(const std::string& path) {
    std::string error;
    std::unique_ptr<PluginHost> host = PluginHost::load(path, error);
    if (!host) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    constexpr double kSeconds = 10;
    constexpr int kRounds = 7;
    std::fprintf(stderr,
                 "%s: time inside the plug-in per frame, best and median of %d rounds of %.0f s at %.0f Hz in "
                 "%d-frame blocks\n",
                 path.c_str(), kRounds, kSeconds, kBenchRate, kBenchBlock);
    for (const BenchWorkload& workload : kBenchWorkloads) {
        const Song song = benchWorkload(workload.voices, kSeconds);
        playBenchRound(*host, song, kSeconds);  // warm-up
        std::vector<double> nanoseconds;
        for (int round = 0; round < kRounds; ++round) nanoseconds.push_back(playBenchRound(*host, song, kSeconds));
        std::sort(nanoseconds.begin(), nanoseconds.end());
        std::printf("%s\t%.2f\t%.2f\n", workload.name, nanoseconds.front(), nanoseconds[kRounds / 2]);
    }
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: cross_host render|compare PLUGIN FILE, or cross_host bench PLUGIN\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    if (mode == "bench" && argc == 3) return bench(argv[2]);
    if ((mode != "render" && mode != "compare") || argc != 4) return usage();
    std::vector<float> rendered;
    if (!renderAll(argv[2], rendered)) return 1;
    if (mode == "compare") return compare(rendered, argv[3]);
    std::ofstream(argv[3], std::ios::binary)
        .write(reinterpret_cast<const char*>(rendered.data()),
               static_cast<std::streamsize>(rendered.size() * sizeof(float)));
    return 0;
}
