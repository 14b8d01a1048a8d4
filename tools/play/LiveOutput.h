// Where `brisklet play` sends its sound: RtAudio's stream (ALSA, PulseAudio) or a JACK client of
// its own. The main thread starts it and watches it; its audio thread hands blocks to a LivePlayer.
#pragma once

#include <cstdint>
#include <string>

class LivePlayer;

class LiveOutput {
public:
    virtual ~LiveOutput() = default;

    virtual unsigned sampleRate() const = 0;
    virtual unsigned bufferFrames() const = 0;
    virtual const std::string& deviceName() const = 0;

    // Starts the callbacks into player; false with error set when the device refuses.
    virtual bool start(LivePlayer& player, std::string& error) = 0;
    virtual void stop() = 0;

    virtual uint64_t blocksPlayed() const = 0;
    virtual uint64_t underruns() const = 0;
    // A fault the device reported while running, or the stream stopped on its own: true with the
    // reason.
    virtual bool failed(std::string& reason) const = 0;
};
