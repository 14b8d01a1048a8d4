// The computer keyboard as a two-octave piano, in the usual layout of the letter rows (as
// trackers have it): Z S X D C V G B H N J M play C to B, Q 2 W 3 E R 5 T 6 Y 7 U the octave
// above, and the rows go on to the right (, L . ; / and I 9 O 0 P). F1 and F2 shift the octave
// down and up, F3 and F4 lower and raise the velocity, Page Down and Page Up (or - and +) step
// to the previous and next program. Keys are X11 key symbols.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct KeyAction {
    int messageSize = 0;  // 3: message holds a note on or off; 0: no message
    uint8_t message[3] = {};
    int programStep = 0;  // -1 or +1: step to the previous or next program
};

class ComputerKeyboard {
public:
    KeyAction press(unsigned long keysym);
    KeyAction release(unsigned long keysym);

    int octave() const { return baseNote / 12 - 1; }  // of the lower row's C (C4 at the start)
    int velocity() const { return noteVelocity; }

    // Every key the keyboard uses, for the window to take them before the editor does.
    static std::vector<unsigned long> keys();

private:
    int baseNote = 60;                  // note of the lower row's C
    int noteVelocity = 100;             // of the next note on
    std::map<unsigned long, int> held;  // key -> the note it started, ended by its release
};
