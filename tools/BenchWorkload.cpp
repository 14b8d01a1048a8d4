/*
 * Builds a held chord as a Song and times its playback per frame. Both functions need the same
 * length in seconds, since the tail is what the notes leave of it.
 */
#include "tools/BenchWorkload.h"

#include <cmath>

#include "tools/Renderer.h"

namespace {
constexpr int kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};
}

// Takes 0 to 8 voices, one kChord entry each.
Song benchWorkload(int voices, double seconds) {
    Song song;
    song.tempos.push_back({0, 120});
    for (int i = 0; i < voices; ++i) song.events.push_back({0, -1, {0x90, static_cast<uint8_t>(kChord[i]), 100}});
    const int64_t end = std::llround(seconds * kBenchRate);
    // Released at the very end, so that every plug-in plays the same length.
    for (int i = 0; i < voices; ++i) song.events.push_back({end, -1, {0x80, static_cast<uint8_t>(kChord[i]), 64}});
    song.lastNoteFrame = voices > 0 ? end : 0;
    return song;
}

double playBenchRound(PluginHost& host, const Song& song, double seconds) {
    RenderSettings settings;
    settings.sampleRate = kBenchRate;
    settings.blockSize = kBenchBlock;
    // Zero voices leave lastNoteFrame at 0, so the tail is the whole length; otherwise it is about
    // 0.
    settings.tailSeconds = seconds - song.lastNoteFrame / kBenchRate;
    const RenderResult r = renderSong(host, song, settings);
    return r.frames > 0 ? r.pluginSeconds * 1e9 / static_cast<double>(r.frames) : 0.0;
}
