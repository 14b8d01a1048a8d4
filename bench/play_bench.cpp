// brisklet_play_bench [PLUGIN]: what `brisklet play` adds in its audio callback (draining the MIDI
// queues, placing the messages, building the plug-in's list) to the plug-in's own time per block,
// at 8 voices held, 64-frame blocks and 44.1 kHz with one live message in every block. Prints
// both times per block and the difference; the rounds alternate, best and median of 11.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/BenchRounds.h"
#include "tools/PluginHost.h"
#include "tools/play/LivePlayer.h"

namespace {

constexpr double kRate = 44100;
constexpr int kBlock = 64;
constexpr int kBlocks = 10 * 44100 / kBlock;  // ten seconds
constexpr int kRounds = 11;
constexpr uint8_t kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};
// Channel pressure: a message a keyboard sends all the time, which changes no parameter.
constexpr uint8_t kPressure[3] = {0xD0, 40, 0};

using Clock = std::chrono::steady_clock;

std::unique_ptr<PluginHost> loadOrExit(const std::string& path) {
    std::string error;
    auto host = PluginHost::load(path, error);
    if (!host) {
        std::fprintf(stderr, "brisklet_play_bench: %s\n", error.c_str());
        std::exit(1);
    }
    return host;
}

struct List {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[8] = {};
};

VstMidiEvent midi(const uint8_t (&data)[3], int delta) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    for (int i = 0; i < 3; ++i) e.midiData[i] = static_cast<char>(data[i]);
    return e;
}

// The plug-in's own calls: the chord in the first block, then one message and a block each time.
double pluginAlone(PluginHost& host) {
    AEffect* effect = host.effect();
    host.resume(kRate, kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    float* out[2] = {left.data(), right.data()};
    VstMidiEvent chord[8], pressure = midi(kPressure, 20);
    List first, each;
    for (int i = 0; i < 8; ++i) {
        const uint8_t on[3] = {0x90, kChord[i], 100};
        chord[i] = midi(on, 0);
        first.events[first.numEvents++] = reinterpret_cast<VstEvent*>(&chord[i]);
    }
    each.events[each.numEvents++] = reinterpret_cast<VstEvent*>(&pressure);
    const auto start = Clock::now();
    for (int b = 0; b < kBlocks; ++b) {
        host.dispatch(effProcessEvents, 0, 0, b == 0 ? &first : &each);
        effect->processReplacing(effect, nullptr, out, kBlock);
        host.advanceTransport(kBlock);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    host.suspend();
    return seconds * 1e9 / kBlocks;
}

// The same through play's audio side: the messages come through its queue, stamped a third of a
// block after the previous block was asked for.
double throughPlay(PluginHost& host) {
    EventQueue queue;
    LiveSettings settings;
    settings.sampleRate = kRate;
    settings.maxBlock = kBlock;
    LivePlayer player(host, nullptr, {&queue}, settings);
    player.start();
    std::vector<float> left(kBlock), right(kBlock);
    const int64_t blockNanos = static_cast<int64_t>(kBlock * 1e9 / kRate);
    const auto start = Clock::now();
    for (int b = 0; b < kBlocks; ++b) {
        const int64_t now = (b + 1) * blockNanos;
        if (b == 0) {
            for (uint8_t note : kChord) queue.push({now - blockNanos, {0x90, note, 100}});
        } else {
            queue.push({now - blockNanos + blockNanos / 3, {kPressure[0], kPressure[1], kPressure[2]}});
        }
        player.render(left.data(), right.data(), kBlock, now);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds * 1e9 / kBlocks;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : BRISKLET_PLUGIN;
    auto host = loadOrExit(path);
    const auto [alone, played] =
        support::alternatingRounds(kRounds, [&] { return pluginAlone(*host); }, [&] { return throughPlay(*host); });
    const double a = alone.best(), p = played.best();
    std::printf(
        "8 voices, %d-frame blocks at %.0f Hz, one live message a block; time per block, best and median "
        "of %d rounds:\n",
        kBlock, kRate, kRounds);
    std::printf("  plug-in alone         %8.1f ns  %8.1f ns\n", a, alone.median());
    std::printf("  through play's side   %8.1f ns  %8.1f ns\n", p, played.median());
    const double am = alone.median(), pm = played.median();
    std::printf("  play's own work       %8.1f ns  %8.1f ns  (%+.1f %% and %+.1f %% of the plug-in's time)\n", p - a,
                pm - am, 100 * (p - a) / a, 100 * (pm - am) / am);
    return 0;
}
