#include "tools/BenchWorkload.h"

#include <cmath>

#include "tools/Renderer.h"

namespace {
constexpr int kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};
}

Song benchWorkload(double seconds) {
    Song song;
    song.tempos.push_back({0, 120});
    const int64_t release = std::llround(seconds * 0.8 * kBenchRate);
    for (int key : kChord) song.events.push_back({0, -1, {0x90, static_cast<uint8_t>(key), 100}});
    for (int key : kChord) song.events.push_back({release, -1, {0x80, static_cast<uint8_t>(key), 64}});
    song.lastNoteFrame = release;
    return song;
}

double playBenchRound(PluginHost& host, const Song& song, double seconds) {
    RenderSettings settings;
    settings.sampleRate = kBenchRate;
    settings.blockSize = kBenchBlock;
    settings.tailSeconds = seconds - song.lastNoteFrame / kBenchRate;
    return renderSong(host, song, settings).pluginRealTimeFactor(kBenchRate);
}
