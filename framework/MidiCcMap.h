// The MIDI controller map: for each parameter the controller that drives it, read from the
// settings file beside the plug-in (section "midicc", key = parameter name) once when the instance
// is made and written back once when it goes. Where that file is not the user's to write (a
// plug-in in a system folder, or one the user cannot write), the user's own copy in the
// configuration folder is read over it and written instead.
#pragma once

#include <cstdint>
#include <memory>

struct ParamDesc;
class AudioEffect;

class MidiCcMap {
public:
    MidiCcMap(int32_t count, const ParamDesc* table);
    ~MidiCcMap();  // saves the settings file
    MidiCcMap(const MidiCcMap&) = delete;
    MidiCcMap& operator=(const MidiCcMap&) = delete;

    void insert(int32_t controller, int32_t target);
    // Sets every parameter mapped to controller as automation (the host is told).
    void apply(AudioEffect& plugin, int32_t controller, float value) const;
    void save() const;

    const char* settingsPath() const { return path; }
    // The parameter's controller; for one without an entry, the number the file gave it.
    int32_t controllerOf(int32_t target) const;

    static constexpr int32_t kEmpty = 255;

private:
    char path[260] = {};  // the file written: beside the plug-in, or the user's own copy
    const ParamDesc* table;
    int32_t count;
    std::unique_ptr<int32_t[]> ccs;      // ascending; kEmpty marks an empty entry
    std::unique_ptr<int32_t[]> targets;  // parameter index of the same entry
    std::unique_ptr<int32_t[]> asRead;   // per parameter: the number read, written back when unmapped
};
