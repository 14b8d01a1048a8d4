/*
 * Drives the plug-in block by block from the audio callback. Each block gathers messages from the
 * song, from the output's own framed MIDI and from the live queues into one list sorted by frame,
 * sends it to the plug-in, has the audio computed and then advances the transport and the song
 * position. start has to come before the first render. The held notes, the finished flag and the
 * count of dropped messages are atomics, so other threads can read them while audio runs.
 */
#include "tools/play/LivePlayer.h"

#include <algorithm>
#include <cmath>

#include "tools/Renderer.h"

LivePlayer::LivePlayer(PluginHost& host, const Song* song, std::vector<EventQueue*> inputs,
                       const LiveSettings& settings)
    : host(host), effect(host.effect()), song(song), inputs(std::move(inputs)), settings(settings) {
    // list is passed as a VstEvents although its pointer array is longer, which works only while
    // the array starts at the same offset.
    static_assert(offsetof(decltype(list), events) == offsetof(VstEvents, events), "the list's layout");
    if (song) {
        RenderSettings length;
        length.sampleRate = settings.sampleRate;
        length.tailSeconds = settings.tailSeconds;
        songLength = songFrames(*song, length);
    }
    // Pointer i refers to slot i for good; add sorts by moving the messages, not the pointers.
    for (int i = 0; i < kMaxEvents; ++i) list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
}

LivePlayer::~LivePlayer() { host.suspend(); }

void LivePlayer::start() {
    host.rewindTransport();
    const bool hasTempo = song && !song->tempos.empty();
    host.setTransport(settings.sampleRate, hasTempo ? song->tempos.front().bpm : settings.tempo, song != nullptr);
    host.resume(settings.sampleRate, settings.maxBlock);
}

void LivePlayer::reconfigure(double sampleRate, int maxBlock) {
    // A callback that repeats the current values costs no suspend and resume.
    if (sampleRate == settings.sampleRate && maxBlock == settings.maxBlock) return;
    settings.sampleRate = sampleRate;
    settings.maxBlock = maxBlock;
    host.suspend();
    // The tempo is carried over from the transport, so a change of rate or block size does not put
    // it back to the starting tempo.
    host.setTransport(sampleRate, host.timeInfo().tempo, song != nullptr);
    host.resume(sampleRate, maxBlock);
}

void LivePlayer::render(float* left, float* right, int frames, int64_t now, const FramedMidi* framed, int count) {
    if (!started) {
        // Messages waiting from before the first block play at its start.
        previousBlockStart = now;
        started = true;
    }
    // With 1024 frames and a maxBlock of 512, a message at frame 700 is left over by the first
    // part and lands at 700 - 512 = 188 in the second.
    const double nanosPerFrame = 1e9 / settings.sampleRate;
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, settings.maxBlock);
        // A block longer than the plug-in takes is played in parts, each as if asked for in turn.
        const int64_t partStart = now + static_cast<int64_t>(done * nanosPerFrame);
        int inPart = 0;
        while (inPart < count && framed[inPart].frame < done + n) ++inPart;
        renderBlock(left + done, right + done, n, partStart, {framed, inPart, done});
        framed += inPart;
        count -= inPart;
        done += n;
    }
}

void LivePlayer::renderBlock(float* left, float* right, int frames, int64_t blockStart, const FramedPart& framed) {
    // The order of gathering matters only for messages on the same frame: song first, then framed,
    // then live.
    count = 0;
    takeSongMessages(frames);
    for (int i = 0; i < framed.count; ++i)
        add(framed.messages[i].data, std::clamp(framed.messages[i].frame - framed.firstFrame, 0, frames - 1));
    takeLiveMessages(frames, blockStart);
    if (count > 0) {
        list.numEvents = count;
        // Events go in before the audio call, because their offsets refer to the block processed
        // next. The list is a member, so it is still there while the plug-in works through it.
        host.dispatch(effProcessEvents, 0, 0, &list);
    }
    float* outputs[2] = {left, right};
    float* noInputs[2] = {nullptr, nullptr};
    if ((effect->flags & effFlagsCanReplacing) && effect->processReplacing) {
        effect->processReplacing(effect, noInputs, outputs, frames);
    } else {
        // The older process call adds to what the buffers hold, so they have to start silent.
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        effect->process(effect, noInputs, outputs, frames);
    }
    host.advanceTransport(frames);
    if (song) {
        songPos += frames;
        // Checked after the block, so a loop restarts on a block boundary: a song of 1000 frames
        // in blocks of 512 begins again after 1024. Without looping only the song's messages end;
        // live ones still play.
        if (songPos >= songLength) {
            if (settings.loop) {
                songPos = 0;
                nextSongEvent = 0;
                tempoIndex = 0;
                host.rewindTransport();
            } else {
                finished.store(true, std::memory_order_release);
            }
        }
    }
}

void LivePlayer::takeSongMessages(int frames) {
    if (!song || finished.load(std::memory_order_relaxed)) return;
    // The tempo is set once per block: with blocks of 512, a change at frame 700 takes effect in
    // the block starting at 1024.
    const std::vector<TempoChange>& tempos = song->tempos;
    while (tempoIndex + 1 < tempos.size() && tempos[tempoIndex + 1].frame <= songPos) ++tempoIndex;
    if (!tempos.empty()) host.setTransport(settings.sampleRate, tempos[tempoIndex].bpm, true);
    const std::vector<SongEvent>& songEvents = song->events;
    // Events at or past the block's end wait for the next one, and nextSongEvent remembers where
    // to go on.
    for (; nextSongEvent < songEvents.size() && songEvents[nextSongEvent].frame < songPos + frames; ++nextSongEvent) {
        const SongEvent& e = songEvents[nextSongEvent];
        // Programs switch between blocks, as the renderer switches them.
        if (e.program >= 0) host.dispatch(effSetProgram, 0, e.program);
        else add(e.data, static_cast<int>(std::max<int64_t>(e.frame - songPos, 0)));
    }
}

void LivePlayer::takeLiveMessages(int frames, int64_t blockStart) {
    // A message that arrived t after the previous block was asked for plays t into this one.
    const double framesPerNano = settings.sampleRate * 1e-9;
    for (EventQueue* queue : inputs) {
        for (const TimedMidi* m; (m = queue->peek()) != nullptr && m->arrival < blockStart;) {
            // At 48000 Hz a message 2.01 ms after the previous block start gives 96.48, so frame
            // 96. This delays live notes by about a block but keeps their spacing. Messages that
            // arrived after blockStart stay queued.
            const double offset = std::floor(static_cast<double>(m->arrival - previousBlockStart) * framesPerNano);
            add(m->data, static_cast<int>(std::clamp(offset, 0.0, static_cast<double>(frames - 1))));
            TimedMidi taken;
            // Popped only after use: m points into the queue's slot, which the producer may
            // overwrite once it is released.
            queue->pop(taken);
        }
    }
    // Updated after the loop, so that all queues are measured from the same start.
    previousBlockStart = blockStart;
}

NoteSet LivePlayer::heldNotes() const {
    NoteSet notes;
    for (int i = 0; i < 4; ++i) notes.bits[i] = held[i].load(std::memory_order_relaxed);
    return notes;
}

void LivePlayer::noteHeld(const uint8_t (&data)[3]) {
    const uint8_t kind = data[0] & 0xF0;
    // Note 60 is bit 28 of word 1: 60 & 31 = 28 and 60 >> 5 = 1.
    const uint32_t bit = 1u << (data[1] & 31);
    std::atomic<uint32_t>& word = held[(data[1] & 0x7F) >> 5];
    // A note on with velocity 0 falls through to the next case and counts as a note off. The
    // channel is ignored, so all channels share one set of notes.
    if (kind == 0x90 && data[2] > 0) word.fetch_or(bit, std::memory_order_relaxed);
    else if (kind == 0x80 || kind == 0x90) word.fetch_and(~bit, std::memory_order_relaxed);
    else if (kind == 0xB0 && (data[1] == 120 || data[1] == 123))  // all sound off, all notes off
        for (std::atomic<uint32_t>& w : held) w.store(0, std::memory_order_relaxed);
}

void LivePlayer::add(const uint8_t (&data)[3], int deltaFrames) {
    noteHeld(data);
    if (count == kMaxEvents) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The plug-in reads its list in order and stops at the first message not yet due, so the list
    // stays sorted by frame; messages of one frame keep the order they came in.
    int at = count;
    // With messages at 10 and 50 waiting, one for 30 moves the 50 up a slot and takes its place.
    while (at > 0 && events[at - 1].deltaFrames > deltaFrames) {
        events[at] = events[at - 1];
        --at;
    }
    VstMidiEvent& e = events[at];
    // The slot may still hold a shifted message or one from an earlier block, so each field is
    // reset first.
    e = VstMidiEvent{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    for (int i = 0; i < 3; ++i) e.midiData[i] = static_cast<char>(data[i]);
    ++count;
}
