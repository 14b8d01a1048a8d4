// The last module: sums the eight voices to mono, runs them through a feedback echo whose length is
// a note value of the host's tempo, and widens the result to stereo with two chorus taps swept in
// opposite directions by a slow sine.
#pragma once

#include <cstdint>

#include "framework/Module.h"

class PluginBase;

class DelayChorus final : public Module {
public:
    static constexpr int32_t kDelaySize = 1 << 20;  // frames in the echo ring
    static constexpr int32_t kChorusSize = 4096;    // frames in the chorus ring
    static constexpr int32_t kChorusCentre = 1500;  // frames between the newest sample and the taps' centre

    explicit DelayChorus(PluginBase* owner);
    DelayChorus(const DelayChorus&) = delete;
    DelayChorus& operator=(const DelayChorus&) = delete;

    void parameterChanged(int32_t index, float value) override;
    void process(int32_t sampleCount, int32_t controlTick) override;

    // Echo length in frames for the current DelayTime and tempo base.
    int32_t delayFrames() const;

    // The sub-block from the given eight-lane input (audioIn, or silence while no voice sounds).
    void render(const float* in, int32_t sampleCount);
    // True while the rings can still give sound: an echo or chorus tap above kQuiet at a level
    // that is not 0.
    bool holdsSound() const;
    // The parts of render, for a driver that runs the voice modules frame by frame: the
    // sub-block's registers (begin), one frame from the eight lanes in groups of a vector V of
    // lanes (LaneVector.h), and the registers stored back (end).
    struct Registers {
        float sinPart, cosPart;  // chorus oscillator
        int32_t dw, cw;          // newest ring positions
        int32_t delay;           // echo length, frames
        float level, depth, rate;
    };
    Registers begin() const;
    template <class V>
    [[gnu::always_inline]] void step(Registers& r, const V (&lanes)[kLanes / V::kWidth], float* out);
    void end(const Registers& r, int32_t sampleCount);
    // sampleCount frames of silence in and out: the rings' positions move and the chorus sweep
    // turns as rendering would move them, the output is exact zeros.
    void idle(int32_t sampleCount);

    PluginBase* owner;
    float delayLine[kDelaySize] = {};    // echo ring
    float chorusLine[kChorusSize] = {};  // chorus ring
    int32_t delayWrite = 0;              // newest position in delayLine
    int32_t chorusWrite = 0;             // newest position in chorusLine
    float chorusSin = 1.0f;              // chorus oscillator, sine part
    float chorusCos = 0.0f;              // chorus oscillator, cosine part
    float chorusRate;                    // oscillator coefficient, 2e-8: about 1 Hz at 44.1 kHz
    StereoBuffer stereoOut;
    // Frames since the rings last took a sample above kQuiet, up to kDelaySize: the echo ring is
    // quiet once a whole ring length has passed, the chorus ring after kChorusSize frames.
    int32_t framesSinceLoud = kDelaySize;
    static constexpr float kQuiet = 1e-9f;  // -180 dB
    // Chorus sweep over n frames of the recursion (n = 1..256), in closed form: the recursion is a
    // rotation-like map M, and M^n = U(n-1) M - U(n-2) I with Chebyshev values U(k) = sin((k+1) w) / sin w.
    double sweepU1[kMaxFrames + 1], sweepU2[kMaxFrames + 1];

    const SignalBuffer* audioIn = &nullAudio;
    const ParamValue* chorusDepth = &nullParam;  // chorus amount
    const ParamValue* delayTime = &nullParam;    // note value selector, [1/32] .. [1/1]
    const ParamValue* delayLevel = &nullParam;   // echo level and feedback
};

template <class V>
inline void DelayChorus::step(Registers& r, const V (&lanes)[kLanes / V::kWidth], float* out) {
    constexpr int32_t delayMask = kDelaySize - 1, chorusMask = kChorusSize - 1;
    const float x = sumLanes(lanes);
    float sine = r.sinPart + r.cosPart;
    sine = sine < 1.0f ? sine : 1.0f;
    sine = sine > -1.0f ? sine : -1.0f;
    r.sinPart = sine;
    r.cosPart = r.cosPart - r.rate * sine;
    r.dw = (r.dw + 1) & delayMask;
    r.cw = (r.cw + 1) & chorusMask;

    // Echo: the line holds dry plus echo, so each repeat is `level` times the one before.
    const float e = delayLine[(r.dw - r.delay) & delayMask] * r.level;
    delayLine[r.dw] = x + e + 1e-12f;  // keeps a decaying line out of denormals
    const float y = x + e;
    chorusLine[r.cw] = y;

    // Left tap 1500 - m frames behind, right tap 1500 + m, interpolated linearly.
    const float m = r.sinPart * 100.0f;
    const int32_t mi = static_cast<int32_t>(m);
    const float f = m - static_cast<float>(mi);
    const int32_t i = (r.cw + mi - kChorusCentre) & chorusMask;
    const float a = chorusLine[i] + (chorusLine[(i + 1) & chorusMask] - chorusLine[i]) * f;
    const int32_t j = (r.cw - mi - kChorusCentre) & chorusMask;
    const float b = chorusLine[j] + (chorusLine[(j - 1) & chorusMask] - chorusLine[j]) * f;
    out[0] = a * r.depth + y;
    out[1] = b * r.depth + y;
}
