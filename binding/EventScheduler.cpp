#include "binding/EventScheduler.h"

namespace binding {

EventScheduler::EventScheduler(Instrument& instrument) : instrument(instrument) {
    for (int i = 0; i < kPartSize; ++i) part.events[i] = reinterpret_cast<VstEvent*>(&partEvents[i]);
}

// The events the last block could not play go first, at this block's start, in their order.
void EventScheduler::takeHeldOver() {
    for (int i = 0; i < part.numEvents; ++i) partEvents[i].deltaFrames = 0;
    const int count = carriedCount;
    carriedCount = 0;
    for (int i = 0; i < count; ++i) add(carried[i], 0);
}

// The frame an event takes: within the block and not before an event already placed, so that
// every event in a part lies within the frames the part is played for; `frames` (the end) only
// when the block has nothing left to render.
uint32_t EventScheduler::place(int64_t frame) {
    const int64_t last = static_cast<int64_t>(frames) - 1;
    if (frame > last) frame = last;
    if (frame < latest) frame = latest;
    latest = static_cast<uint32_t>(frame);
    return latest;
}

void EventScheduler::midi(int64_t frame, const uint8_t* data, uint32_t size) {
    // Channel messages only; system messages mean nothing to the instrument.
    if (data == nullptr || size == 0 || data[0] < 0x80 || data[0] >= 0xF0) return;
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    for (uint32_t i = 0; i < 3 && i < size; ++i) event.midiData[i] = static_cast<char>(data[i]);
    const uint8_t status = data[0] & 0xF0;
    if (status == 0xB0 || status == 0xE0) controllers = true;
    add(event, place(frame));
}

void EventScheduler::add(const VstMidiEvent& event, uint32_t frame) {
    if (part.numEvents == kPartSize && from < frames) {
        // A full part goes over now, played up to this event's frame, or for one frame when the
        // event is due where the part is.
        renderTo(frame > from ? frame : from + 1);
        if (frame < from) frame = latest = from;
    }
    if (part.numEvents < kPartSize) {
        VstMidiEvent& slot = partEvents[part.numEvents++];
        slot = event;
        slot.deltaFrames = static_cast<VstInt32>(frame);
    } else if (carriedCount < kCarrySize) {
        carried[carriedCount++] = event;
    } else {
        ++lost;
    }
}

void EventScheduler::parameter(int64_t frame, int index, float value) {
    if (index < 0 || index >= instrument.paramCount()) return;
    const uint32_t at = place(frame);
    if (at > from) renderTo(at);
    instrument.setParameter(index, value);
}

void EventScheduler::position(int64_t frame, const TransportPosition& position) {
    // The new position holds from its frame on.
    const uint32_t at = place(frame);
    if (at > from) renderTo(at);
    instrument.transport().update(position);
    instrument.publishTransport();
}

void EventScheduler::split(int64_t frame) {
    const uint32_t at = place(frame);
    if (at > from) renderTo(at);
}

void EventScheduler::renderTo(uint32_t to) {
    for (int i = 0; i < part.numEvents; ++i) partEvents[i].deltaFrames -= static_cast<VstInt32>(from);
    instrument.render(part.numEvents > 0 ? reinterpret_cast<VstEvents*>(&part) : nullptr, left + from, right + from,
                      static_cast<int>(to - from));
    part.numEvents = 0;
    from = to;
}

}  // namespace binding
