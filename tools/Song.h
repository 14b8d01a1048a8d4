// What the renderer plays: MIDI messages and program switches at frames, and a tempo map.
#pragma once

#include <cstdint>
#include <vector>

struct SongEvent {
    int64_t frame = 0;     // when it happens, in frames from the start
    int program = -1;      // >= 0: switch to this program (effSetProgram); -1: a MIDI message
    uint8_t data[3] = {};  // the MIDI message: status and up to two data bytes
};

struct TempoChange {
    int64_t frame = 0;   // where this tempo starts, in frames
    double bpm = 120.0;  // quarter notes per minute
};

struct Song {
    std::vector<SongEvent> events;    // in time order
    std::vector<TempoChange> tempos;  // in time order, the first at frame 0
    int64_t lastNoteFrame = 0;        // frame of the last MIDI message; the tail follows it
};
