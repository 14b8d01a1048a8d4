// Note control: assigns notes to the eight voice lanes (with stealing), glides and bends their
// pitch at control ticks, and frees a lane once its amplitude envelope has died away.
// Runs on the audio thread only.
#pragma once

#include <cstdint>

#include "framework/Module.h"

class KeyControl {
public:
    void noteOn(int32_t note, int32_t velocity);
    void noteOff(int32_t note);
    void resetVoices();
    void setBend(float x);  // x = 14-bit bend / 16384
    void advance(int32_t sampleCount, int32_t controlTick);

    int32_t note[kLanes] = {};
    int32_t age[kLanes] = {};          // note-offs seen while released
    float targetPitch[kLanes] = {};    // pitch units: 1.0 = ten octaves, 2^(10p+3) Hz
    float glidePitch[kLanes] = {};
    float bend = 0;                    // pitch units, common to all lanes

    int32_t voiceActive[kLanes] = {};  // output: 1 from note-on until the envelope reaches 0
    float pitchOut[kLanes] = {};       // output: glidePitch + bend
    float gateOut[kLanes] = {};        // output: velocity/127 while held, else 0

    const float* levelIn = nullControl;       // amplitude envelope level per lane
    const ParamValue* glide = &nullParam;     // Glide parameter
    const ParamValue* bendRange = &constHalf; // never rewired
};
