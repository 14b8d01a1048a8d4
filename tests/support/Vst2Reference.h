// The reference for the sample-identity tests of the other bindings (LV2, VST 3, CLAP): a script
// of blocks and their events, rendered through Brisklet.so as a VST 2 host plays it, and what two
// renderings are compared with. Each binding's test plays the same script its own way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/EventList.h"
#include "tools/Demo.h"
#include "tools/HostQueries.h"
#include "tools/PluginHost.h"
#include "tools/Renderer.h"
#include "tools/Song.h"

namespace support {

struct Midi {
    uint32_t frame;  // within its block
    uint8_t status, d1, d2;
};
// A parameter set at a frame of its block (VST 2: setParameter between the block's parts).
struct Change {
    uint32_t frame;
    int param;
    float value;
};
// One block: its length, its MIDI, the factory program to switch to before it, its changes.
struct Block {
    uint32_t frames;
    std::vector<Midi> midi;
    int program = -1;
    std::vector<Change> changes = {};
};
using Script = std::vector<Block>;

// Both channels of a rendering, block after block.
struct Stereo {
    std::vector<float> left, right;
    void append(const float* l, const float* r, uint32_t frames) {
        left.insert(left.end(), l, l + frames);
        right.insert(right.end(), r, r + frames);
    }
};

// The first frame where two renderings differ to the bit, 0 if their lengths differ, or -1.
inline long firstDifference(const Stereo& a, const Stereo& b) {
    if (a.left.size() != b.left.size()) return 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) || std::memcmp(&a.right[i], &b.right[i], sizeof(float)))
            return static_cast<long>(i);
    return -1;
}

inline double energy(const Stereo& s) {
    double sum = 0;
    for (size_t i = 0; i < s.left.size(); ++i) sum += double(s.left[i]) * s.left[i] + double(s.right[i]) * s.right[i];
    return sum;
}

inline uint32_t longest(const Script& script) {
    uint32_t n = 1;
    for (const Block& b : script) n = std::max(n, b.frames);
    return n;
}

// Three notes, one at the block's last frame, the wheel and the bend moved, the notes released
// and dying away, over 120 blocks. The events keep their frames whatever the block's length.
inline Script phrase(uint32_t blockFrames = 512, int program = -1) {
    Script s;
    for (int i = 0; i < 120; ++i) s.push_back({blockFrames, {}, i == 0 ? program : -1, {}});
    s[0].midi = {{0, 0x90, 60, 100}, {37, 0x90, 64, 90}, {blockFrames - 1, 0x90, 67, 80}};
    s[10].midi = {{100, 0xB0, 1, 90}, {300, 0xE0, 0x00, 0x50}};
    s[30].midi = {{5, 0x80, 60, 0}, {6, 0x80, 64, 0}, {7, 0x90, 67, 0}};
    return s;
}

// The song's events in the blocks renderSong plays them in, a program switch on its block.
inline Script songScript(const Song& song, const RenderSettings& settings) {
    Script script;
    const int64_t total = songFrames(song, settings);
    size_t next = 0;
    for (int64_t pos = 0; pos < total; pos += settings.blockSize) {
        Block b{static_cast<uint32_t>(std::min<int64_t>(settings.blockSize, total - pos)), {}, -1, {}};
        for (; next < song.events.size() && song.events[next].frame < pos + b.frames; ++next) {
            const SongEvent& e = song.events[next];
            if (e.program >= 0) b.program = e.program;
            else b.midi.push_back({static_cast<uint32_t>(std::max<int64_t>(e.frame - pos, 0)), e.data[0], e.data[1], e.data[2]});
        }
        script.push_back(b);
    }
    return script;
}

// The built-in demo as the brisklet command renders it through the VST 2 library, and its events
// as a script in the same blocks, played at the song's first tempo.
struct DemoReference {
    Script script;
    double tempo;
    Stereo expected;
};
inline DemoReference renderDemo(PluginHost& host, double rate) {
    const Song song = makeDemoSong(rate, [&](const std::string& name) { return findProgram(host, name); });
    RenderSettings settings;
    settings.sampleRate = rate;
    DemoReference demo{songScript(song, settings), song.tempos.front().bpm, {}};
    settings.sink = [&](const float* l, const float* r, int frames) { demo.expected.append(l, r, static_cast<uint32_t>(frames)); };
    renderSong(host, song, settings);
    return demo;
}

// The VST 2 rendering of a script with a rolling transport at tempo (0: no tempo): per block its
// program switch, its MIDI in one list, then processReplacing, split at its changes' frames.
// maxFrames is the block size the plug-in is resumed with (0: the script's longest block).
inline Stereo renderVst(PluginHost& host, const Script& script, double tempo, double rate, uint32_t maxFrames = 0) {
    if (maxFrames == 0) maxFrames = longest(script);
    host.rewindTransport();
    host.setTransport(rate, tempo, tempo > 0);
    host.resume(rate, static_cast<int>(maxFrames));
    std::vector<float> l(maxFrames), r(maxFrames);
    EventList list;
    Stereo out;
    for (const Block& b : script) {
        if (b.program >= 0) host.dispatch(effSetProgram, 0, b.program);
        list.clear();
        for (const Midi& m : b.midi) list.midi(static_cast<int>(m.frame), m.status, m.d1, m.d2);
        if (!list.empty()) host.dispatch(effProcessEvents, 0, 0, list.get());
        uint32_t from = 0;
        auto play = [&](uint32_t to) {
            float* outputs[2] = {l.data() + from, r.data() + from};
            host.effect()->processReplacing(host.effect(), nullptr, outputs, static_cast<VstInt32>(to - from));
            host.advanceTransport(static_cast<int>(to - from));
            from = to;
        };
        for (const Change& c : b.changes) {
            if (c.frame > from) play(c.frame);
            host.effect()->setParameter(host.effect(), c.param, c.value);
        }
        play(b.frames);
        out.append(l.data(), r.data(), b.frames);
    }
    return out;
}

}  // namespace support
