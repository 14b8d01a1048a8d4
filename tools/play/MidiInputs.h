// The MIDI inputs of `brisklet play`, through RtMidi (ALSA sequencer, JACK). Each open port has a
// queue of its own that its RtMidi thread fills with channel messages stamped on arrival; the
// audio thread drains them all.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/play/EventQueue.h"

class RtMidiIn;

class MidiInputs {
public:
    // choice is "none", "all", "API" (all of that API's ports), "API:PORT" or "PORT", with PORT a
    // number or part of a name and API "alsa" or "jack". "all" opens every port of the first API
    // that works, plus a port of its own that other programs can connect to. Returns null with
    // error set when a named port or API does not exist. notice tells, once, that there is no MIDI
    // system at all (then the inputs are empty and playing goes on).
    static std::unique_ptr<MidiInputs> open(const std::string& choice, std::string& error, std::string& notice);
    ~MidiInputs();  // closes the ports, so no callback runs after it

    std::vector<EventQueue*> queues() const;
    const std::vector<std::string>& portNames() const { return names; }

private:
    struct Input;
    MidiInputs() = default;
    bool add(int api, int port, std::string& error);

    std::vector<std::unique_ptr<Input>> inputs;
    std::vector<std::string> names;  // of the ports opened
};

// Prints the MIDI APIs and their input ports, numbered as --midi takes them.
void listMidiPorts(std::FILE* out);
