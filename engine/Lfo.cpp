#include "engine/Lfo.h"

#include <algorithm>
#include <limits>

#include "framework/ExpTables.h"
#include "framework/OutputMixer.h"
#include "framework/PluginBase.h"

namespace {
// Cycles per beat of the ten sync divisions [1/32] .. [1/1].
constexpr float kCyclesPerBeat[10] = {8.0f, 6.0f, 4.0f, 3.0f, 2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.25f};

}  // namespace

// No song position has been seen yet: the first synced tick never counts as a jump back.
Lfo::Lfo(PluginBase* owner) : lastSongPos(std::numeric_limits<float>::lowest()), owner(owner) {
    owner->getOutputMixer().addModule(this);
}

void Lfo::parameterChanged(int32_t, float) {
    const bool sync = static_cast<int32_t>(paramValue(lfo1Sync) + 0.5f) != 0;
    const float freq = paramValue(lfo1Freq);
    if (freqFrom.moved(freq)) {
        increment.store(ExpTables::pow2(10.0f * freq + 3.0f) * 0.00002f, std::memory_order_relaxed);
        cyclesPerBeat.store(kCyclesPerBeat[static_cast<int32_t>(9.0f * freq + 0.5f)], std::memory_order_relaxed);
    }
    synced.store(sync ? 1 : 0, std::memory_order_relaxed);

    const int32_t f = static_cast<int32_t>(5.0f * paramValue(lfo1Form) + 0.5f);
    struct Shape { float a, b, gain, cubic; };
    static constexpr Shape shapes[6] = {{0, 0, 0, 0},          {0.5f, 1.5f, 6.28318f, 1.0f / 6.0f},
                                        {0.5f, 1.5f, 4.0f, 0}, {0.5f, 1.5f, 1000.0f, 0},
                                        {0, 2.0f, 2.0f, 0},    {0, 2.0f, -2.0f, 0}};
    if (f >= 1 && f <= 5) {  // Rnd keeps the constants of the previous form
        shapeA.store(shapes[f].a, std::memory_order_relaxed);
        shapeB.store(shapes[f].b, std::memory_order_relaxed);
        gain.store(shapes[f].gain, std::memory_order_relaxed);
        cubic.store(shapes[f].cubic, std::memory_order_relaxed);
    }
    form.store(f, std::memory_order_relaxed);
}

void Lfo::process(int32_t, int32_t controlTick) {
    if (!controlTick) return;
    const bool sync = synced.load(std::memory_order_relaxed) != 0;
    // A synced rate is taken from the tempo of this sub-block, so it follows every change of the
    // host's tempo and does not depend on when the parameters were set.
    phase = phase + (sync ? cyclesPerBeat.load(std::memory_order_relaxed) * owner->getTempoFactor()
                          : increment.load(std::memory_order_relaxed));
    if (sync) {
        const float songPos = owner->getSongPosition();
        if (lastSongPos > songPos) phase = 0.0f;  // the host moved backwards: loop or restart
        lastSongPos = songPos;
    }
    float value;
    if (form.load(std::memory_order_relaxed) != 0) {
        if (phase >= 1.0f) phase -= 1.0f;
        const float a = shapeA.load(std::memory_order_relaxed), b = shapeB.load(std::memory_order_relaxed);
        const float y = std::min(b - phase, std::max(phase, a - phase));
        const float u = y - 0.5f;
        value = (u - cubic.load(std::memory_order_relaxed) * u * u * u) * gain.load(std::memory_order_relaxed);
        value = value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
    } else {
        if (phase >= 0.5f) {
            phase -= 0.5f;
            heldValue = owner->getRandom().nextBipolar();
        }
        value = heldValue;
    }
    for (float& lane : out) lane = value;
}
