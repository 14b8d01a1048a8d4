// A list of events laid out as a host passes it: the header, then numEvents pointers. After its
// first use at a size it allocates nothing more.
#pragma once

#include <cstddef>
#include <vector>

#include "host/vst2/aeffect.h"

namespace support {

class EventList {
public:
    void midi(int deltaFrames, unsigned char status, unsigned char d1, unsigned char d2) {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = deltaFrames;
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(d1);
        event.midiData[2] = static_cast<char>(d2);
        events.push_back(event);
    }
    void noteOn(int deltaFrames, int note, int velocity = 127) { midi(deltaFrames, 0x90, note, velocity); }
    void noteOff(int deltaFrames, int note) { midi(deltaFrames, 0x80, note, 0); }
    void controller(int deltaFrames, int number, int value) { midi(deltaFrames, 0xB0, number, value); }
    void bend(int deltaFrames, int value14) { midi(deltaFrames, 0xE0, value14 & 0x7F, (value14 >> 7) & 0x7F); }
    // A system exclusive event: only its type marks it.
    void sysex(int deltaFrames) {
        midi(deltaFrames, 0xB0, 7, 0);  // would be a controller 7 if it were read
        events.back().type = kVstSysExType;
    }

    bool empty() const { return events.empty(); }
    void clear() { events.clear(); }

    // The list as a host hands it over; valid until the next change.
    VstEvents* get() {
        storage.assign(offsetof(VstEvents, events) + sizeof(VstEvent*) * (events.size() + 2), 0);
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = static_cast<VstInt32>(events.size());
        for (size_t i = 0; i < events.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        return list;
    }

private:
    std::vector<VstMidiEvent> events;
    std::vector<unsigned char> storage;  // pointer-aligned: it holds a VstEvents
};

}  // namespace support
