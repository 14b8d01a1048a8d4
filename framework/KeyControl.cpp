#include "framework/KeyControl.h"

#include <limits>

#include "framework/ExpTables.h"

namespace {
// Pitch units: 1.0 is ten octaves, pitch p sounds at 2^(10p + 3) Hz.
constexpr float kPitchPerSemitone = 0.008333334f;  // 1/120
constexpr float kPitchOfNote0 = 0.003135971f;      // note 0 at 8.1758 Hz, so that note 69 is 440 Hz
constexpr float kGatePerVelocity = 0.007874016f;   // 1/127: velocity 127 opens the gate fully
}  // namespace

void KeyControl::noteOn(int32_t newNote, int32_t velocity) {
    int32_t chosen = -1;
    int32_t oldest = -100000;
    for (int32_t lane = kLanes - 1; lane >= 0; --lane) {
        if (!voiceActive[lane]) {
            chosen = lane;
            break;
        }
        if (gateOut[lane] == 0.0f && age[lane] > oldest) {
            oldest = age[lane];
            chosen = lane;
        }
    }
    if (chosen < 0) return;  // all eight lanes held
    voiceActive[chosen] = 1;
    note[chosen] = newNote;
    const float pitch = static_cast<float>(newNote) * kPitchPerSemitone + kPitchOfNote0;
    targetPitch[chosen] = pitch < 1.0f ? pitch : 1.0f;
    gateOut[chosen] = static_cast<float>(velocity) * kGatePerVelocity;
}

void KeyControl::noteOff(int32_t releasedNote) {
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        if (gateOut[lane] == 0.0f) {
            if (age[lane] < std::numeric_limits<int32_t>::max()) ++age[lane];  // the oldest stays oldest
        } else if (note[lane] == releasedNote) {
            gateOut[lane] = 0.0f;
            age[lane] = 0;
        }
    }
}

void KeyControl::resetVoices() {
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        age[lane] = 0;
        targetPitch[lane] = 0.0f;
        glidePitch[lane] = 0.0f;
    }
}

// (x - 0.5) * range * 0.2 pitch units: with the fixed range of 0.5, from -6 to almost +6 semitones.
void KeyControl::setBend(float x) { bend = (x - 0.5f) * bendRange->load(std::memory_order_relaxed) * 0.2f; }

void KeyControl::advance(int32_t /*sampleCount*/, int32_t controlTick) {
    if (!controlTick) return;
    const float k = 1.0f / ExpTables::pow10(3.0f * glide->load(std::memory_order_relaxed));
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        glidePitch[lane] = (targetPitch[lane] - glidePitch[lane]) * k + glidePitch[lane];
        pitchOut[lane] = glidePitch[lane] + bend;
        if (levelIn[lane] == 0.0f) voiceActive[lane] = 0;
    }
}
