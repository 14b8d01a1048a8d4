/*
 * Renders a song block by block through the plug-in and measures the sound and the time taken.
 * Events and tempos are each walked once by an index that only moves forward, so both lists must
 * be in frame order. The transport moves on after the plug-in has processed a block, so during the
 * call it tells the position of the block's first frame.
 */
#include "tools/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace {

// A VstEvents record with room for as many event pointers as the song may put in one block.
class EventList {
public:
    // Storage is counted in VstIntPtr units to keep the record aligned, and the extra one covers
    // the remainder the division drops. midi gets its full size here and never grows, so pointers
    // into it stay valid.
    explicit EventList(size_t capacity)
        : storage((offsetof(VstEvents, events) + capacity * sizeof(VstEvent*)) / sizeof(VstIntPtr) + 1),
          midi(capacity) {}

    void clear() { count = 0; }
    // There is no bounds check: at most capacity events may be added between two clears.
    // renderSong keeps to this by making room for the whole song.
    void add(const SongEvent& e, int deltaFrames) {
        VstMidiEvent& m = midi[count];
        m = VstMidiEvent{};
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        m.deltaFrames = deltaFrames;
        for (int i = 0; i < 3; ++i) m.midiData[i] = static_cast<char>(e.data[i]);
        slots()[count++] = reinterpret_cast<VstEvent*>(&m);
    }
    int size() const { return static_cast<int>(count); }
    // The count is written into the record only here, so call it after the last add of a block.
    VstEvents* record() {
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = static_cast<VstInt32>(count);
        events->reserved = 0;
        return events;
    }

private:
    VstEvent** slots() {
        return reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(storage.data()) + offsetof(VstEvents, events));
    }
    std::vector<VstIntPtr> storage;  // the record: count, reserved, then the pointers
    std::vector<VstMidiEvent> midi;  // the events the pointers point at
    size_t count = 0;                // events in this block
};

}  // namespace

// A last message at frame 88200 with a 2 second tail at 44100 Hz gives 176400 frames.
int64_t songFrames(const Song& song, const RenderSettings& settings) {
    return song.lastNoteFrame + static_cast<int64_t>(std::llround(settings.tailSeconds * settings.sampleRate));
}

RenderResult renderSong(PluginHost& host, const Song& song, const RenderSettings& settings) {
    AEffect* effect = host.effect();
    const int block = settings.blockSize;
    const int64_t total = songFrames(song, settings);

    // Buffers for every pin the plug-in has; inputs stay silent.
    const int outputs = std::max(effect->numOutputs, 2);
    const int inputs = std::max(effect->numInputs, 1);
    std::vector<std::vector<float>> outBuffers(outputs, std::vector<float>(block));
    std::vector<std::vector<float>> inBuffers(inputs, std::vector<float>(block));
    std::vector<float*> outPtrs, inPtrs;
    for (auto& b : outBuffers) outPtrs.push_back(b.data());
    for (auto& b : inBuffers) inPtrs.push_back(b.data());
    const bool replacing = (effect->flags & effFlagsCanReplacing) && effect->processReplacing;
    const float* left = outPtrs[0];
    // A mono plug-in's only channel serves as both sides. Its squares are then summed twice, which
    // fits the division by two channels in rms().
    const float* right = effect->numOutputs > 1 ? outPtrs[1] : outPtrs[0];

    EventList list(std::max<size_t>(song.events.size(), 1));
    RenderResult result;

    host.rewindTransport();
    // Comes before resume, which keeps the tempo and the playing flag it finds.
    host.setTransport(settings.sampleRate, song.tempos.empty() ? 120.0 : song.tempos.front().bpm, true);
    host.resume(settings.sampleRate, block);

    size_t next = 0;   // first song event not yet sent
    size_t tempo = 0;  // tempo in force
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration inPlugin{};
    for (int64_t pos = 0; pos < total; pos += block) {
        // The last block may be shorter: 1000 frames in blocks of 512 are rendered as 512 and 488.
        const int frames = static_cast<int>(std::min<int64_t>(block, total - pos));

        while (tempo + 1 < song.tempos.size() && song.tempos[tempo + 1].frame <= pos) ++tempo;
        // One tempo holds for a whole block: with blocks of 512, a change at frame 700 is first
        // told at frame 1024.
        if (!song.tempos.empty()) host.setTransport(settings.sampleRate, song.tempos[tempo].bpm, true);

        list.clear();
        for (; next < song.events.size() && song.events[next].frame < pos + frames; ++next) {
            const SongEvent& e = song.events[next];
            if (e.program >= 0) {
                // Programs switch between blocks; what is already queued plays on the old one.
                host.dispatch(effSetProgram, 0, e.program);
                if (settings.afterProgramChange) settings.afterProgramChange();
            } else {
                // An event at frame 700 in the block that starts at 512 gets deltaFrames 188.
                list.add(e, static_cast<int>(std::max<int64_t>(e.frame - pos, 0)));
            }
        }
        // The older process call adds to what the buffers hold, while processReplacing overwrites
        // them, so only the former needs silence first.
        if (!replacing)
            for (auto& b : outBuffers) std::fill(b.begin(), b.end(), 0.0f);
        const auto callStart = std::chrono::steady_clock::now();
        if (list.size() > 0) host.dispatch(effProcessEvents, 0, 0, list.record());
        if (replacing) effect->processReplacing(effect, inPtrs.data(), outPtrs.data(), frames);
        else effect->process(effect, inPtrs.data(), outPtrs.data(), frames);
        inPlugin += std::chrono::steady_clock::now() - callStart;
        host.advanceTransport(frames);

        for (int i = 0; i < frames; ++i) {
            for (float s : {left[i], right[i]}) {
                // A single NaN would spoil the sum for the whole song, so such samples are counted
                // and left out of both measures.
                if (!std::isfinite(s)) {
                    ++result.nonFinite;
                    continue;
                }
                result.peak = std::max(result.peak, std::fabs(s));
                result.sumSquares += double(s) * s;
            }
        }
        // The same buffers are used again for the next block, so the sink must use or copy the
        // samples before it returns.
        if (settings.sink) settings.sink(left, right, frames);
        result.frames += frames;
        if (settings.progress) settings.progress(result.frames, total);
    }
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.pluginSeconds = std::chrono::duration<double>(inPlugin).count();
    host.suspend();
    return result;
}
