// The audio thread's side of `brisklet play`: for every block the device asks for, it drains the
// MIDI queues, places each message at the frame of the block that matches its arrival (one block
// later than it came, so the spacing of the messages survives), adds the song's messages that fall
// in the block, hands the list to the plug-in and lets it write the device's buffers. Nothing here
// allocates, locks or waits once the player is made.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/vst2/aeffect.h"
#include "tools/PluginHost.h"
#include "tools/Song.h"
#include "tools/play/EventQueue.h"

struct LiveSettings {
    double sampleRate = 44100;  // Hz
    int maxBlock = 512;         // frames: the longest block the device asks for; longer ones are cut
    double tempo = 120;         // BPM of the transport when no song plays
    double tailSeconds = 2;     // played after the song's last message
    bool loop = false;          // start the song again after its tail
};

// A MIDI message at its frame of the block it comes with (JACK's MIDI port).
struct FramedMidi {
    int frame = 0;
    uint8_t data[3] = {};
};

// Held notes, one bit each.
struct NoteSet {
    uint32_t bits[4] = {};
    bool has(int note) const { return (bits[note >> 5] >> (note & 31)) & 1u; }
    bool operator==(const NoteSet& o) const {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2] && bits[3] == o.bits[3];
    }
};

class LivePlayer {
public:
    // song may be null (live playing only); inputs are the queues the MIDI threads fill. Both must
    // outlive the player.
    LivePlayer(PluginHost& host, const Song* song, std::vector<EventQueue*> inputs, const LiveSettings& settings);
    ~LivePlayer();  // suspends the plug-in

    // Resumes the plug-in (sample rate, block size, transport at the song's start); call before
    // the device starts.
    void start();

    // Audio thread: writes frames of sound into left and right. now is the steady clock's time in
    // nanoseconds when the device asked for this block; framed holds count messages that play at
    // their own frames of this block, in frame order.
    void render(float* left, float* right, int frames, int64_t now, const FramedMidi* framed = nullptr,
                int count = 0);

    // The device's rate or longest block changed (JACK tells its clients so between two blocks):
    // the plug-in is suspended and resumed with them. Not while render runs.
    void reconfigure(double sampleRate, int maxBlock);

    // The song has played to the end of its tail (never with loop, never without a song).
    bool songFinished() const { return finished.load(std::memory_order_acquire); }
    // The notes held now, on any channel, from every source (any thread).
    NoteSet heldNotes() const;
    // Messages dropped because a block held more than the list's room.
    int64_t droppedMessages() const { return dropped.load(std::memory_order_relaxed); }

    static constexpr int kMaxEvents = 512;  // MIDI messages handed to the plug-in per block

private:
    // The framed messages of one part of a block, with the frame the part starts at.
    struct FramedPart {
        const FramedMidi* messages;
        int count;
        int firstFrame;
    };
    void renderBlock(float* left, float* right, int frames, int64_t blockStart, const FramedPart& framed);
    void takeLiveMessages(int frames, int64_t blockStart);
    void takeSongMessages(int frames);
    void add(const uint8_t (&data)[3], int deltaFrames);
    void noteHeld(const uint8_t (&data)[3]);

    PluginHost& host;
    AEffect* effect;
    const Song* song;                 // null: no song
    std::vector<EventQueue*> inputs;  // drained at every block
    LiveSettings settings;
    int64_t songLength = 0;             // frames of the song with its tail
    int64_t songPos = 0;                // song frame at the start of the next block
    size_t nextSongEvent = 0;           // first song message not yet played
    size_t tempoIndex = 0;              // tempo in force
    int64_t previousBlockStart = 0;     // steady clock, ns: when the last block was asked for
    bool started = false;               // at least one block rendered
    std::atomic<bool> finished{false};  // see songFinished
    std::atomic<int64_t> dropped{0};    // see droppedMessages
    std::atomic<uint32_t> held[4] = {};  // see heldNotes

    // The block's list as the plug-in reads it: count, reserved, then kMaxEvents pointers.
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kMaxEvents];
    } list{};
    VstMidiEvent events[kMaxEvents]{};  // what the pointers point at, in frame order
    int count = 0;                      // messages in this block's list
};
