// The sound device of `brisklet play`, through RtAudio (ALSA, PulseAudio, JACK): a stereo float
// stream whose callback hands every block to a LivePlayer, and what the main thread needs to
// notice a device that fails: the error RtAudio reported, and a count of blocks played.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class LivePlayer;
class RtAudio;

struct AudioSettings {
    std::string api;        // RtAudio's API name ("alsa", "pulse", "jack"); empty: the system's choice
    std::string device;     // number or part of a name; empty: the API's default output
    unsigned rate = 0;      // Hz; 0: the device's preferred rate
    unsigned buffer = 256;  // frames per block asked for
};

class AudioOutput {
public:
    // Opens the stream, not yet started. On failure returns null with error set to one sentence
    // that says what to do.
    static std::unique_ptr<AudioOutput> open(const AudioSettings& settings, std::string& error);
    ~AudioOutput();  // stops and closes the stream

    unsigned sampleRate() const { return rate; }
    unsigned bufferFrames() const { return frames; }
    const std::string& deviceName() const { return name; }

    // Starts the callbacks into player; false with error set when the device refuses.
    bool start(LivePlayer& player, std::string& error);
    void stop();

    uint64_t blocksPlayed() const { return blocks.load(std::memory_order_relaxed); }
    uint64_t underruns() const { return xruns.load(std::memory_order_relaxed); }
    // A fault the device reported while running, or the stream stopped on its own: true with the
    // reason.
    bool failed(std::string& reason) const;

private:
    AudioOutput() = default;
    static int callback(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                        void* user);

    std::unique_ptr<RtAudio> audio;
    LivePlayer* player = nullptr;     // set by start
    unsigned rate = 0, frames = 0;    // the stream's, as opened
    std::string name;                 // "API: device"
    bool running = false;             // start succeeded, stop not yet called
    std::atomic<uint64_t> blocks{0};  // callbacks so far
    std::atomic<uint64_t> xruns{0};   // callbacks that reported an underflow
};

// Prints the APIs and their output devices, numbered as --device takes them.
void listAudioDevices(std::FILE* out);
