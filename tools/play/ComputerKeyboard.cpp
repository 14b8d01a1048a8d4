/*
 * Turns X11 key presses and releases into MIDI notes, octave and velocity changes, or program
 * steps. press looks a key up in kPianoKeys, adds its semitone to baseNote and remembers the note
 * in held. release reads held and not the table, so a note ends as it began even when the octave
 * has moved in between.
 */
#include "tools/play/ComputerKeyboard.h"

#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace {

struct PianoKey {
    unsigned long keysym;
    int semitone;  // above the lower row's C
};

constexpr PianoKey kPianoKeys[] = {
    // Lower row: C to B, then C to E of the next octave.
    {XK_z, 0},
    {XK_s, 1},
    {XK_x, 2},
    {XK_d, 3},
    {XK_c, 4},
    {XK_v, 5},
    {XK_g, 6},
    {XK_b, 7},
    {XK_h, 8},
    {XK_n, 9},
    {XK_j, 10},
    {XK_m, 11},
    {XK_comma, 12},
    {XK_l, 13},
    {XK_period, 14},
    {XK_semicolon, 15},
    {XK_slash, 16},
    // Upper row: the octave above, C to B, then C to E.
    {XK_q, 12},
    {XK_2, 13},
    {XK_w, 14},
    {XK_3, 15},
    {XK_e, 16},
    {XK_r, 17},
    {XK_5, 18},
    {XK_t, 19},
    {XK_6, 20},
    {XK_y, 21},
    {XK_7, 22},
    {XK_u, 23},
    {XK_i, 24},
    {XK_9, 25},
    {XK_o, 26},
    {XK_0, 27},
    {XK_p, 28}};

constexpr unsigned long kProgramDown[] = {XK_Page_Down, XK_minus, XK_KP_Subtract};
constexpr unsigned long kProgramUp[] = {XK_Page_Up, XK_plus, XK_equal, XK_KP_Add};
constexpr int kVelocityStep = 16;

template <size_t N>
bool isOneOf(const unsigned long (&keys)[N], unsigned long key) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

KeyAction note(uint8_t status, int note, int velocity) {
    KeyAction a;
    a.messageSize = 3;
    a.message[0] = status;
    a.message[1] = static_cast<uint8_t>(note);
    a.message[2] = static_cast<uint8_t>(velocity);
    return a;
}

}  // namespace

KeyAction ComputerKeyboard::press(unsigned long keysym) {
    if (held.count(keysym)) return {};  // the key repeats while held
    for (const PianoKey& k : kPianoKeys) {
        if (k.keysym != keysym) continue;
        // With baseNote 60, XK_q gives 60 + 12 = 72. At the top octave, 108, semitones above 19
        // pass 127, the highest MIDI note: those keys stay silent and are not held, so their
        // release sends nothing either.
        const int n = baseNote + k.semitone;
        if (n > 127) return {};
        held[keysym] = n;
        return note(0x90, n, noteVelocity);
    }
    KeyAction a;
    switch (keysym) {
        case XK_F1: baseNote = std::max(baseNote - 12, 0); break;
        case XK_F2: baseNote = std::min(baseNote + 12, 108); break;
        // Stops at 1, since a note on with velocity 0 counts as a note off. From 100 the steps end
        // with 20, 4, 1.
        case XK_F3: noteVelocity = std::max(noteVelocity - kVelocityStep, 1); break;
        case XK_F4: noteVelocity = std::min(noteVelocity + kVelocityStep, 127); break;
        default:
            if (isOneOf(kProgramDown, keysym)) a.programStep = -1;
            if (isOneOf(kProgramUp, keysym)) a.programStep = 1;
    }
    return a;
}

KeyAction ComputerKeyboard::release(unsigned long keysym) {
    const auto it = held.find(keysym);
    if (it == held.end()) return {};
    const int n = it->second;
    held.erase(it);
    return note(0x80, n, 0);
}

// Reads the same tables that press searches, so a key added to one of them is taken too; the F
// keys are listed by hand.
std::vector<unsigned long> ComputerKeyboard::keys() {
    std::vector<unsigned long> all{XK_F1, XK_F2, XK_F3, XK_F4};
    for (const PianoKey& k : kPianoKeys) all.push_back(k.keysym);
    all.insert(all.end(), std::begin(kProgramDown), std::end(kProgramDown));
    all.insert(all.end(), std::begin(kProgramUp), std::end(kProgramUp));
    return all;
}
