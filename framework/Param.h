// The parameter model: one static ParamDesc row per parameter, turned into a runtime Param record.
#pragma once

#include <atomic>
#include <cstdint>

class CControl;

// A parameter's current value, 0..1. Written by the host, MIDI and the editor on any thread and read
// by the modules on the audio thread, so it is handed over as one relaxed atomic float.
using ParamValue = std::atomic<float>;

// Parameters 0 to 3 mean the same in every instrument: the fixed MIDI controllers and pitch bend
// set them, and the output stage reads Volume and Pan.
enum FixedParam : int32_t { kVolume = 0, kPan = 1, kModulation = 2, kBend = 3 };

// One row of the instrument's static parameter table.
struct ParamDesc {
    int32_t kind;               // editor control: 0 none, 1 toggle, 2 stepped slider, 5/6/7 knobs
    int32_t x, y;               // control position in the editor window, pixels
    int32_t width, height;      // nominal control size; unused
    const char* name;           // at most 31 characters, unique without regard to case
    float defaultValue;         // 0..1
    int32_t defaultController;  // MIDI controller unless the settings file says otherwise
    int32_t bitmap1;            // knob film strip
    int32_t bitmap2;            // popup slider track
    int32_t bitmap3;            // popup slider handle
    int32_t stepCount;          // unused: steps come from the display spec
    int32_t framePitch;         // width of one strip frame, pixels
    int32_t stripOffsetX;       // position of frame 0 in the strip
    int32_t stripOffsetY;
    int32_t extra;              // 1 on the waveform selectors; unused
    const char* displaySpec;    // display spec text, or nullptr
};

// The runtime record of one parameter. Allocated once per plug-in and never moved, so modules may
// keep pointers to `value`.
struct Param {
    int32_t kind = 0, x = 0, y = 0;
    std::atomic<CControl*> control{nullptr};  // the editor's control, owned by the editor
    char label[16] = {};
    char name[32] = {};
    const char* displaySpec = nullptr;  // points into the static table
    ParamValue value{0.0f};
    float defaultValue = 0;
    int32_t bitmap1 = 0, bitmap2 = 0, bitmap3 = 0;
    int32_t width = 0, height = 0;
    int32_t framePitch = 0;
    int32_t extra = 0;
    int32_t stepCount = 0;
    int32_t stripOffsetX = 0, stripOffsetY = 0;

    void fillFrom(const ParamDesc& desc);
    float get() const { return value.load(std::memory_order_relaxed); }
};
