// A block's events, in any number, turned into the instrument's processReplacing calls. A binding
// calls begin() with the host's output buffers, then midi(), parameter() and position() for its
// events in the host's order, each at its frame within the block, then end(). Rendering splits at
// the frames where a parameter or the transport changes; MIDI goes over in VstEvents lists of at
// most kPartSize events, so with every event at the block's start and no change inside it, a block
// is exactly one effProcessEvents and one processReplacing call, as a VST 2 host makes it.
//
// Nothing here allocates: it runs on the audio thread.
//  - A frame before an earlier event's (out of order) is taken as that event's, and one past the
//    block as its last frame; nothing is read or written outside the host's buffers.
//  - More than kPartSize events at one frame go over in successive parts, each played for one
//    frame (the instrument takes a list's events as it renders), so none is lost: a part that no
//    longer fits into the block goes over at the start of the next one.
//  - A 0-frame block renders nothing; its MIDI waits for the next block, up to kCarrySize events
//    (beyond that they are counted in dropped()). Its parameter and transport changes apply at once.
#pragma once

#include <cstdint>

#include "binding/Instrument.h"
#include "host/vst2/aeffect.h"

namespace binding {

class EventScheduler {
public:
    static constexpr int kPartSize = 512;    // within the instrument's queue of 600
    static constexpr int kCarrySize = 4096;  // MIDI events kept beyond a full part for the next block

    explicit EventScheduler(Instrument& instrument);
    EventScheduler(const EventScheduler&) = delete;
    EventScheduler& operator=(const EventScheduler&) = delete;

    void begin(float* leftOut, float* rightOut, uint32_t blockFrames) {
        left = leftOut, right = rightOut, frames = blockFrames, from = 0, latest = 0;
        // What the last block could not play is due at this block's start (and may hold controllers).
        controllers = part.numEvents > 0;
        if (part.numEvents > 0 || carriedCount > 0) takeHeldOver();
    }
    // A MIDI message; only channel messages reach the instrument (size 0 or a null data is ignored).
    void midi(int64_t frame, const uint8_t* data, uint32_t size);
    void parameter(int64_t frame, int index, float value);
    void position(int64_t frame, const TransportPosition& position);
    // Renders up to frame (placed as an event's), so that a change the binding makes to the
    // instrument next, such as a program switch, holds from that frame on.
    void split(int64_t frame);
    void end() {
        if (from < frames) renderTo(frames);
    }

    // A control change or pitch bend went to the instrument since begin() (or may have: events
    // held over from the last block count as such).
    bool controllersSent() const { return controllers; }
    // MIDI events lost since the scheduler was made (only past kCarrySize in 0-frame blocks).
    uint64_t dropped() const { return lost; }

private:
    // A VstEvents record with room for a whole part.
    struct Part {
        VstInt32 numEvents = 0;
        VstIntPtr reserved = 0;
        VstEvent* events[kPartSize] = {};
    };

    void takeHeldOver();
    uint32_t place(int64_t frame);
    void add(const VstMidiEvent& event, uint32_t frame);
    void renderTo(uint32_t to);

    Instrument& instrument;
    float* left = nullptr;
    float* right = nullptr;
    uint32_t frames = 0;
    uint32_t from = 0;    // first frame not yet rendered
    uint32_t latest = 0;  // frame of the last event placed
    bool controllers = false;
    uint64_t lost = 0;
    Part part;
    VstMidiEvent partEvents[kPartSize] = {};  // deltaFrames holds the frame in the block until handed over
    VstMidiEvent carried[kCarrySize] = {};
    int carriedCount = 0;
};

}  // namespace binding
