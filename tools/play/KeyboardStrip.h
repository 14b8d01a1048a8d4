// The keyboard strip under the panel in play's window: five octaves (C2 to C7) that light up
// while their notes are held, from any source, and that play with the mouse: a press starts the
// key's note, a drag moves it to the next key, the release or the pointer leaving the strip ends
// it, so a note never hangs. Drawn with cairo in the host window's own area below the editor.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/HostWindow.h"
#include "tools/play/LivePlayer.h"

class KeyboardStrip {
public:
    static constexpr int kLowest = 36, kHighest = 96;  // C2 and C7
    // The strip's height for a panel width: a tenth of it (40 pixels under the 400-pixel panel).
    static int heightFor(int width) { return (width + 5) / 10; }

    // The strip fills window's area from top down, width by height.
    KeyboardStrip(HostWindow& window, int top, int width, int height);
    ~KeyboardStrip();
    KeyboardStrip(const KeyboardStrip&) = delete;
    KeyboardStrip& operator=(const KeyboardStrip&) = delete;

    // Main thread: shows these notes held (draws only when they changed).
    void show(const NoteSet& held);
    // The mouse's notes: note on (true) and off (false).
    std::function<void(int note, bool on)> onNote;

    // The key under a point of the window, or -1 (public for the tests' geometry).
    int noteAt(int x, int y) const;

private:
    void pointer(const WindowPointer& p);
    void draw();
    double whiteWidth() const;

    HostWindow& window;
    int top, width, height;
    struct _cairo_surface* surface = nullptr;  // the window, through Xlib
    NoteSet shown;
    bool drawn = false;
    int mouseNote = -1;  // the note the mouse holds
};

// play's window icon, the desktop's (BriskletIcon.h): width, height and ARGB pixels, as
// _NET_WM_ICON holds it.
std::vector<unsigned long> windowIcon(int size = 48);
