// The host's transport as the instrument asks for it (audioMasterGetTime). A binding translates
// what its host tells (an LV2 time:Position, a VST 3 process context, a CLAP transport event) into a
// TransportPosition, leaving unknown fields unset, and hands it to update(); the event scheduler
// does that at the position's frame. Every field is range-checked here before any conversion, so
// no format lets a NaN, an infinity or a time signature of 1e300 reach the instrument.
//
// Until a host sends a position the transport is stopped and without tempo, as a VST 2 host
// without tempo answers; between positions it runs on by itself, since hosts send a position only
// when it changes.
#pragma once

#include <limits>

#include "host/vst2/aeffect.h"

namespace binding {

struct TransportPosition {
    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
    double tempo = kUnset;        // beats per minute
    double speed = kUnset;        // 1 playing, 0 stopped (LV2's time:speed)
    double beatsPerBar = kUnset;  // time signature numerator
    double beatUnit = kUnset;     // time signature denominator
    double frame = kUnset;        // song position in frames
    double quarters = kUnset;     // song position in quarter notes
    double beat = kUnset;         // song position in beats of beatUnit (used when quarters is unset)
    double bar = kUnset, barBeat = kUnset;  // bar and beat in bar (used when both above are unset)
};

// The quarter notes a stretch of frames takes at a tempo, as the transport runs on by them; worked
// out again only for a new length, rate or tempo, as blocks mostly keep theirs.
class QuarterStep {
public:
    double quarters(int frames, double sampleRate, double tempo) {
        if (frames != lastFrames || sampleRate != lastRate || tempo != lastTempo) {
            lastFrames = frames, lastRate = sampleRate, lastTempo = tempo;
            const double seconds = frames / sampleRate;
            value = seconds * tempo / 60.0;
        }
        return value;
    }

private:
    int lastFrames = -1;
    double lastRate = 0, lastTempo = 0, value = 0;
};

class Transport {
public:
    // Bounds a value must lie in to be taken; a value outside them leaves the previous one.
    static constexpr double kMaxTempo = 1875;  // the fastest the instrument takes
    static constexpr double kMaxSpeed = 1000;
    static constexpr double kMaxTimeSignature = 256;  // either part
    static constexpr double kMaxQuarters = 1e12;      // positions in quarter notes, beats or bars
    static constexpr double kMaxFrame = 1e15;

    bool known() const { return positionSeen; }
    bool playing() const { return positionSeen && speed != 0; }
    double tempo() const { return bpm; }

    void update(const TransportPosition& position);
    // The whole answer, after a new position.
    void fill(VstTimeInfo& time, double sampleRate) const;
    // The positions only, as the transport runs on.
    void moveOn(VstTimeInfo& time) const {
        if (!positionSeen) return;
        time.samplePos = samplePos;
        time.ppqPos = ppq;
        time.barStartPos = barStart;
    }
    // Runs on by frames. Called for every block: nothing is divided while blocks keep their length
    // and the position stays within its bar.
    void advance(int frames, double sampleRate) {
        if (!positionSeen || speed == 0) return;
        ppq += step.quarters(frames, sampleRate, bpm) * speed;
        samplePos += frames * speed;
        if (!(ppq >= barFrom && ppq < barUntil)) findBar();
    }

private:
    void findBar();

    bool positionSeen = false;
    double bpm = 0;
    double speed = 0;
    double ppq = 0;        // song position in quarter notes
    double samplePos = 0;  // frames
    double beatsPerBar = 4, beatUnit = 4;
    double barLength = 4;  // in quarter notes
    double barStart = 0;   // of the bar ppq lies in
    // Positions from barFrom up to (not including) barUntil lie in the bar at barStart.
    double barFrom = 0, barUntil = 0;
    QuarterStep step;
};

}  // namespace binding
