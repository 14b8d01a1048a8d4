#include "engine/DelayChorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/LaneVector.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

namespace {
// Note values of DelayTime's ten steps, as fractions of four beats.
constexpr float kNoteFactor[10] = {0.03125f, 1.0f / 24.0f, 0.0625f, 1.0f / 12.0f, 0.125f,
                                   1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.5f, 1.0f};
}  // namespace

DelayChorus::DelayChorus(PluginBase* owner) : owner(owner), chorusRate(2e-8f) {
    // cos w = 1 - rate / 2, so sin(w / 2) = sqrt(rate) / 2.
    const double w = 2.0 * std::asin(std::sqrt(static_cast<double>(chorusRate)) / 2.0);
    for (int32_t n = 1; n <= kMaxFrames; ++n) {
        sweepU1[n] = std::sin(n * w) / std::sin(w);
        sweepU2[n] = std::sin((n - 1) * w) / std::sin(w);
    }
    owner->getOutputMixer().addModule(this);
}

// The three parameters are read at every sub-block; nothing to derive.
void DelayChorus::parameterChanged(int32_t, float) {}

int32_t DelayChorus::delayFrames() const {
    const int32_t index = static_cast<int32_t>(delayTime->load(std::memory_order_relaxed) * 9.0f + 0.5f);
    return static_cast<int32_t>(static_cast<float>(owner->getRateTempoProduct()) * kNoteFactor[index]);
}

void DelayChorus::process(int32_t sampleCount, int32_t) { render(audioIn->data, sampleCount); }

bool DelayChorus::holdsSound() const {
    const bool echo = delayLevel->load(std::memory_order_relaxed) != 0.0f && framesSinceLoud < kDelaySize;
    const bool chorus = chorusDepth->load(std::memory_order_relaxed) != 0.0f && framesSinceLoud < kChorusSize;
    return echo || chorus;
}

DelayChorus::Registers DelayChorus::begin() const {
    return {chorusSin,
            chorusCos,
            delayWrite,
            chorusWrite,
            delayFrames(),
            delayLevel->load(std::memory_order_relaxed),
            chorusDepth->load(std::memory_order_relaxed),
            chorusRate};
}

void DelayChorus::end(const Registers& r, int32_t sampleCount) {
    // The chorus ring now holds this sub-block's dry-plus-echo values: the loudest counts.
    float loudest = 0.0f;
    for (int32_t k = 1; k <= sampleCount; ++k)
        loudest = std::max(loudest, std::fabs(chorusLine[(chorusWrite + k) & (kChorusSize - 1)]));
    framesSinceLoud = loudest > kQuiet ? 0 : std::min(framesSinceLoud + sampleCount, kDelaySize);
    chorusSin = r.sinPart, chorusCos = r.cosPart;
    delayWrite = r.dw, chorusWrite = r.cw;
}

// The oscillator and the ring positions live in registers for the sub-block: r's address never
// leaves this function, so the stores into the rings and the output cannot alias it.
void DelayChorus::render(const float* in, int32_t sampleCount) {
    const Registers first = begin();
    Registers r = first;
    float* out = stereoOut.data;
    for (int32_t frame = 0; frame < sampleCount; ++frame) {
        const Lanes4 lanes[2] = {Lanes4::load(in + 8 * frame), Lanes4::load(in + 8 * frame + 4)};
        step(r, lanes, out + 2 * frame);
    }
    end(Registers(r), sampleCount);
}

namespace {
// Fills count positions of a ring from just after `newest`, wrapping at its end.
void fillRing(float* ring, int32_t size, int32_t newest, int32_t count, float value) {
    const int32_t first = (newest + 1) & (size - 1);
    const int32_t head = std::min(count, size - first);
    std::fill(ring + first, ring + first + head, value);
    std::fill(ring, ring + (count - head), value);
}
}  // namespace

void DelayChorus::idle(int32_t sampleCount) {
    // What rendering silence would write: 1e-12 into the echo ring, 0 into the chorus ring. A
    // ring already quiet holds nothing a tap could bring back above kQuiet, and stays as it is.
    if (framesSinceLoud < kDelaySize) fillRing(delayLine, kDelaySize, delayWrite, sampleCount, 1e-12f);
    if (framesSinceLoud < kChorusSize) fillRing(chorusLine, kChorusSize, chorusWrite, sampleCount, 0.0f);
    framesSinceLoud = std::min(framesSinceLoud + sampleCount, kDelaySize);
    delayWrite = (delayWrite + sampleCount) & (kDelaySize - 1);
    chorusWrite = (chorusWrite + sampleCount) & (kChorusSize - 1);

    // One step is s' = s + c, c' = c - rate s' (the clamp at +-1 only trims rounding at the peaks).
    const double s = chorusSin, c = chorusCos, r = chorusRate;
    const double u1 = sweepU1[sampleCount], u2 = sweepU2[sampleCount];
    const double sine = u1 * (s + c) - u2 * s;
    chorusCos = static_cast<float>(u1 * (c - r * (s + c)) - u2 * c);
    chorusSin = static_cast<float>(std::clamp(sine, -1.0, 1.0));
    std::memset(stereoOut.data, 0, sizeof(float) * 2 * static_cast<size_t>(sampleCount));
}
