// Catches the X errors of a few calls that a host can make fail (a parent window that is already
// gone), instead of Xlib's default handler, which ends the process. Restores the host's handler.
// Used by the toolkit's window and by the LV2 editor's window around it.
#pragma once

#include <X11/Xlib.h>

class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display(display), previous(XSetErrorHandler(record)) { failed = false; }
    ~XErrorTrap() { XSetErrorHandler(previous); }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool sync() {  // true when no error happened so far
        XSync(display, False);
        return !failed;
    }

private:
    static int record(Display*, XErrorEvent*) {
        failed = true;
        return 0;
    }
    static inline bool failed = false;
    Display* display;
    XErrorHandler previous;
};
