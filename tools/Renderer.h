// Plays a Song through a loaded plug-in the way a DAW does: resume, then per block the block's
// events (effProcessEvents, deltaFrames within the block), a true VstTimeInfo, processReplacing.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

#include "tools/PluginHost.h"
#include "tools/Song.h"

struct RenderSettings {
    double sampleRate = 44100;  // Hz
    int blockSize = 512;        // frames per processReplacing call
    double tailSeconds = 2;     // rendered after the song's last MIDI message
    // Called after every program switch the song makes (the command re-applies --param values).
    std::function<void()> afterProgramChange;
    // Receives each rendered block; may be empty (the benchmark renders into nothing).
    std::function<void(const float* left, const float* right, int frames)> sink;
    // Called after each block with the frames done and the frames in all.
    std::function<void(int64_t done, int64_t total)> progress;
};

struct RenderResult {
    int64_t frames = 0;        // rendered, per channel
    double wallSeconds = 0;    // time spent in the block loop
    double pluginSeconds = 0;  // of that, time spent inside the plug-in's event and process calls
    float peak = 0;            // largest absolute sample of both channels
    double sumSquares = 0;     // over both channels
    int64_t nonFinite = 0;     // NaN or infinite samples
    double rms() const { return frames > 0 ? std::sqrt(sumSquares / (2.0 * frames)) : 0.0; }
    double realTimeFactor(double sampleRate) const { return wallSeconds > 0 ? frames / sampleRate / wallSeconds : 0.0; }
    // The plug-in's own speed: the host's bookkeeping between its calls is left out.
    double pluginRealTimeFactor(double sampleRate) const {
        return pluginSeconds > 0 ? frames / sampleRate / pluginSeconds : 0.0;
    }
};

// Total length of the song with its tail, in frames.
int64_t songFrames(const Song& song, const RenderSettings& settings);

RenderResult renderSong(PluginHost& host, const Song& song, const RenderSettings& settings);
