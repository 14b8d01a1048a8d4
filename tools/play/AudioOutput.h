// The sound device of `brisklet play`, through RtAudio (ALSA, PulseAudio, JACK): a stereo float
// stream whose callback hands every block to a LivePlayer, and what the main thread needs to
// notice a device that fails: the error RtAudio reported, and a count of blocks played.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/play/LiveOutput.h"

class LivePlayer;
class RtAudio;

struct AudioSettings {
    std::string api;        // RtAudio's API name ("alsa", "pulse", "jack"); empty: the system's choice
    std::string device;     // number or part of a name; empty: the API's default output
    unsigned rate = 0;      // Hz; 0: the device's preferred rate
    unsigned buffer = 256;  // frames per block asked for
};

class AudioOutput : public LiveOutput {
public:
    // Opens the stream, not yet started. On failure returns null with error set to one sentence
    // that says what to do.
    static std::unique_ptr<AudioOutput> open(const AudioSettings& settings, std::string& error);
    ~AudioOutput() override;  // stops and closes the stream

    unsigned sampleRate() const override { return rate; }
    unsigned bufferFrames() const override { return frames; }
    const std::string& deviceName() const override { return name; }

    bool start(LivePlayer& player, std::string& error) override;
    void stop() override;

    uint64_t blocksPlayed() const override { return blocks.load(std::memory_order_relaxed); }
    uint64_t underruns() const override { return xruns.load(std::memory_order_relaxed); }
    bool failed(std::string& reason) const override;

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
