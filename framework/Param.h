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

// The editor's control for a parameter (ParamDesc::kind). Any other number, 3 and 4 too, gives
// no control.
enum ControlKind : int32_t {
    kNoControl = 0,
    kToggleControl = 1,      // on/off button
    kStepSliderControl = 2,  // small vertical switch with the display spec's positions
    kVerticalKnob = 5,       // film-strip knob: vertical strip, vertical popup slider below
    kHorizontalKnob = 6,     // horizontal strip, horizontal popup slider below
    kSideKnob = 7,           // horizontal strip, horizontal popup slider right of the knob
};

// The bitmap resources (resources/resources.cmake) that the editor loads itself or that the
// parameter table names.
enum BitmapId : int32_t {
    kReadoutGroundBitmap = 131,   // 40 x 20, behind a knob's value readout
    kToggleBitmap = 132,          // 10 x 20: off above, on below
    kStepTrackBitmap = 133,       // 10 x 30, the stepped slider's track
    kStepHandleBitmap = 134,      // 10 x 7, its handle
    kSelectorHandleBitmap = 137,  // 30 x 30, popup handle of the waveform selectors
    kBackgroundBitmap = 139,      // 400 x 100, the panel
    kKnobTrackBitmap = 141,       // 150 x 20, the knobs' popup slider track
    kKnobHandleBitmap = 142,      // 10 x 20, its handle
    kLfoFormStripBitmap = 143,    // 155 x 30, six LFO waveforms
    kOscFormStripBitmap = 145,    // 130 x 30, five oscillator waveforms
    kRedKnobBitmap = 146,         // 500 x 20 knob strips of 25 frames, by disc colour
    kPurpleKnobBitmap = 147,
    kBlueKnobBitmap = 148,
    kSteelKnobBitmap = 149,
    kGreenKnobBitmap = 150,
};

// One row of the instrument's static parameter table.
struct ParamDesc {
    int32_t kind;               // editor control (ControlKind)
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
