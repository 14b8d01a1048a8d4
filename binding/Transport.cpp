#include "binding/Transport.h"

#include <cmath>

namespace binding {

namespace {

// True when value is a number within low..limit.
bool within(double value, double low, double limit) { return std::isfinite(value) && value >= low && value <= limit; }

}  // namespace

void Transport::update(const TransportPosition& p) {
    positionSeen = true;
    if (within(p.tempo, 0, kMaxTempo)) bpm = p.tempo;
    if (within(p.speed, -kMaxSpeed, kMaxSpeed)) speed = p.speed;
    if (within(p.beatsPerBar, 1, kMaxTimeSignature)) beatsPerBar = p.beatsPerBar;
    if (within(p.beatUnit, 1, kMaxTimeSignature)) beatUnit = p.beatUnit;
    if (within(p.frame, -kMaxFrame, kMaxFrame)) samplePos = p.frame;
    // Beats count in the time signature's unit; the instrument reads quarter notes.
    const double quarters = 4.0 / beatUnit;
    const bool hasBar = within(p.bar, -kMaxQuarters, kMaxQuarters);
    const bool hasBarBeat = within(p.barBeat, -kMaxQuarters, kMaxQuarters);
    if (within(p.quarters, -kMaxQuarters, kMaxQuarters)) ppq = p.quarters;
    else if (within(p.beat, -kMaxQuarters, kMaxQuarters)) ppq = p.beat * quarters;
    else if (hasBar || hasBarBeat) ppq = ((hasBar ? p.bar : 0) * beatsPerBar + (hasBarBeat ? p.barBeat : 0)) * quarters;
    barLength = beatsPerBar * 4.0 / beatUnit;
    findBar();
}

// The bar start is floor(ppq / barLength) * barLength. That quotient never falls as ppq grows, so
// from a positive ppq up to a hair short of the next bar (the hair covers the rounding of the
// division) it is the same, and advance() need not divide again until ppq leaves that stretch.
// Before a positive position every one is worked out.
void Transport::findBar() {
    const double bars = std::floor(ppq / barLength);
    barStart = bars * barLength;
    barFrom = ppq;
    barUntil = ppq > 0 ? (bars + 1) * barLength * (1 - 1e-12) : ppq;
}

void Transport::fill(VstTimeInfo& time, double sampleRate) const {
    time = VstTimeInfo{};
    time.sampleRate = sampleRate;
    if (!positionSeen) return;
    time.tempo = bpm;
    // Both parts lie within 1..kMaxTimeSignature, so the casts are safe.
    time.timeSigNumerator = static_cast<VstInt32>(beatsPerBar);
    time.timeSigDenominator = static_cast<VstInt32>(beatUnit);
    time.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid |
                 (speed != 0 ? kVstTransportPlaying : 0);
    moveOn(time);
}

}  // namespace binding
