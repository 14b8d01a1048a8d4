// What every DSP module shares: eight voice lanes, control signals of 8 floats, aligned audio
// buffers, the null sources that unconnected inputs read, and the Module interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "framework/ExpTables.h"
#include "framework/Param.h"

constexpr int32_t kLanes = 8;
constexpr int32_t kMaxFrames = 256;

// A control signal: one float per voice lane, updated at most once per sub-block.
using ControlSignal = float[kLanes];

// Eight-lane audio: 256 frames x 8 lanes, lane-interleaved (element 8*frame + lane), 16-byte aligned.
struct SignalBuffer {
    SignalBuffer();
    SignalBuffer(const SignalBuffer&) = delete;
    SignalBuffer& operator=(const SignalBuffer&) = delete;
    unsigned char storage[kMaxFrames * kLanes * sizeof(float) + 64];
    float* data;
};

// Final stereo audio: 256 frames x 2 channels, interleaved (left, right), 16-byte aligned.
struct StereoBuffer {
    StereoBuffer();
    StereoBuffer(const StereoBuffer&) = delete;
    StereoBuffer& operator=(const StereoBuffer&) = delete;
    unsigned char storage[kMaxFrames * 2 * sizeof(float) + 64];
    float* data;
};

// Process-wide sources for unconnected inputs; never written.
extern const SignalBuffer nullAudio;
extern const float nullControl[kLanes];
extern const ParamValue nullParam;   // 0.0
extern const StereoBuffer nullStereo;
extern const ParamValue constHalf;   // 0.5

// The current value of a parameter input.
inline float paramValue(const ParamValue* input) { return input->load(std::memory_order_relaxed); }

// x limited to 0..1, with NaN giving 0: an exponent made from the result stays inside the
// exponential tables whatever the modulation sums to.
inline float clampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// Depth of a 0..1 modulation amount: none at exactly 0, else scale * 10^(2 * amount).
inline float modDepth(float amount, float scale) {
    return amount == 0.0f ? 0.0f : scale * ExpTables::pow10(2.0f * amount);
}

// Depth of a modulation amount centred on 0.5: none at exactly 0.5, else +-scale growing tenfold
// per quarter of travel from the centre.
inline float bipolarModDepth(float amount, float scale) {
    if (amount > 0.5f) return scale * ExpTables::pow10(4.0f * (amount - 0.5f));
    if (amount < 0.5f) return -scale * ExpTables::pow10(4.0f * (0.5f - amount));
    return 0.0f;
}

// The parameter a derived value was last taken from. A host that automates every parameter calls
// each module's hook for every one of them in every block, so the costly values are derived again
// only when their own parameter has moved.
class DerivedFrom {
public:
    // True when value differs from the one of the last call (always on the first).
    bool moved(float value) { return last.exchange(value, std::memory_order_relaxed) != value; }

private:
    std::atomic<float> last{std::numeric_limits<float>::quiet_NaN()};
};

class Module {
public:
    virtual int32_t kind() { return 0; }
    virtual void setSampleRate(int32_t rate) { sampleRate = rate; }
    // Parameter hook: runs after every parameter change, on whichever thread made it.
    virtual void parameterChanged(int32_t index, float value) = 0;
    // Renders one sub-block of sampleCount (1..256) frames; controlTick is non-zero when a
    // control tick (500 per second) falls in it.
    virtual void process(int32_t sampleCount, int32_t controlTick) = 0;

protected:
    // Modules are deleted through their own classes.
    ~Module() = default;

    int32_t sampleRate = 44100;  // Hz; the host's rate once it has set one
};
