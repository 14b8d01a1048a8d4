// `brisklet play` as one JACK client of its own (libjack): ports out_left, out_right and midi_in,
// sound and MIDI in JACK's process callback, MIDI at the frames JACK gives it. Connects itself to
// the playback ports and to the MIDI sources asked for; counts xruns; follows the server's block
// size and rate; notices a server that shuts down.
#pragma once

#include <jack/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/play/LiveOutput.h"
#include "tools/play/LivePlayer.h"

struct JackSettings {
    std::string name = "Brisklet";  // the client's name (JACK adds a number when it is taken)
    std::string device;             // client whose audio inputs to feed, by number or name; empty: playback
    bool connect = true;            // false: no connection of its own, sound or MIDI
    std::string midi = "all";       // "all" (physical sources), "jack" (every source), "none", [jack:]PART
    unsigned rate = 0;              // Hz the server must run at; 0: any
};

class JackOutput : public LiveOutput {
public:
    // Registers the client and its ports and finds what it connects to; not yet active. On failure
    // returns null with error set to one sentence that says what to do; noServer tells that no
    // server runs (there is then nothing else wrong to report).
    static std::unique_ptr<JackOutput> open(const JackSettings& settings, std::string& error, bool& noServer);
    ~JackOutput() override;  // deactivates and closes the client

    unsigned sampleRate() const override { return rate.load(); }
    unsigned bufferFrames() const override { return frames.load(); }
    const std::string& deviceName() const override { return name; }
    // The MIDI sources connected at the start.
    const std::vector<std::string>& midiSources() const { return sources; }

    bool start(LivePlayer& player, std::string& error) override;
    void stop() override;

    uint64_t blocksPlayed() const override { return blocks.load(std::memory_order_relaxed); }
    uint64_t underruns() const override { return xruns.load(std::memory_order_relaxed); }
    bool failed(std::string& reason) const override;

private:
    JackOutput() = default;
    static int process(uint32_t frames, void* user);
    static int xrun(void* user);
    static int bufferSize(uint32_t frames, void* user);
    static int sampleRateChanged(uint32_t rate, void* user);
    static void shutdown(jack_status_t code, const char* reason, void* user);

    struct _jack_client* client = nullptr;
    struct _jack_port* outLeft = nullptr;
    struct _jack_port* outRight = nullptr;
    struct _jack_port* midiIn = nullptr;
    LivePlayer* player = nullptr;  // set by start
    std::string name;              // "JACK: client"
    std::vector<std::string> playbackPorts;  // out_left's and out_right's partners
    std::vector<std::string> sources;        // MIDI sources connected to midi_in
    bool active = false;
    std::atomic<unsigned> rate{0}, frames{0};
    std::atomic<uint64_t> blocks{0};
    std::atomic<uint64_t> xruns{0};
    std::atomic<bool> serverGone{false};
    char goneReason[256] = {};                  // written before serverGone is set
    FramedMidi framed[LivePlayer::kMaxEvents];  // the block's MIDI, process thread only
};

// Prints where play's JACK client can send its sound and take its MIDI from, numbered as --device
// and --midi jack:N take them.
void listJack(std::FILE* out);
