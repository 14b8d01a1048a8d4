// The command-line host's MIDI file reader on any bytes, at a usual setting and at the render
// command's setting that makes the longest songs. A file reads into a song that can be rendered,
// or fails with a one-line reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/MidiFile.h"
#include "tools/Renderer.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "midi_file fuzzer: %s\n", what);
    std::abort();
}

void readAt(const uint8_t* data, size_t size, double sampleRate, double defaultTempo) {
    Song song;
    std::string error;
    if (!readMidiBytes(data, size, sampleRate, defaultTempo, song, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) broken("a refusal without a one-line reason");
        return;
    }
    if (song.tempos.empty() || song.tempos.front().frame != 0) broken("the tempo map does not start at frame 0");
    for (size_t i = 1; i < song.tempos.size(); ++i)
        if (song.tempos[i].frame <= song.tempos[i - 1].frame || !(song.tempos[i].bpm > 0))
            broken("tempo changes out of order or without a tempo");
    int64_t previous = 0;
    for (const SongEvent& e : song.events) {
        if (e.frame < previous || e.frame > kLatestSongFrame) broken("events out of order or too late");
        previous = e.frame;
    }
    if (song.lastNoteFrame != previous) broken("the last note is not the last event");
    // The longest tail the render command allows.
    RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.tailSeconds = 600;
    if (songFrames(song, settings) < song.lastNoteFrame) broken("the song's length wrapped around");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAt(data, size, 44100, 120);
    readAt(data, size, 384000, 1);  // the longest frames: the highest rate, the slowest default tempo
    return 0;
}
