/*
 * Embeds a child window in a host's X11 window, feeds its input to the frame and draws the frame's
 * cairo image into it. Creation opens a connection, makes and maps the window, then wraps it in a
 * cairo surface that present paints to. Input arrives only when handleEvents drains the queue. A
 * press runs inside onMouseDown, during which the control can read buttons and location;
 * pressPending and pressButtons carry the press to the first of those reads, and later ones ask
 * the server.
 */
#include "host/gui/x11/X11FrameWindow.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/gui/cairo/CairoFrameImage.h"
#include "host/gui/x11/XErrorTrap.h"

namespace {

int32_t buttonsOf(unsigned int state) {
    int32_t b = 0;
    if (state & Button1Mask) b |= kLButton;
    if (state & Button2Mask) b |= kMButton;
    if (state & Button3Mask) b |= kRButton;
    if (state & ShiftMask) b |= kShift;
    if (state & ControlMask) b |= kControl;
    if (state & Mod1Mask) b |= kAlt;
    return b;
}

// Xft.dpi from the server's resources (the RESOURCE_MANAGER property that xrdb sets, as read
// when the connection opened), 0 without it.
float xftDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (!resources) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return 0;
    char* type = nullptr;
    XrmValue value{};
    float dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        // The resource's size usually counts the closing zero byte, which is dropped: "144" with
        // size 4 gives three characters. The copy is needed because the value points into the
        // database destroyed below.
        const std::string text(value.addr, value.size && value.addr[value.size - 1] == 0 ? value.size - 1 : value.size);
        dpi = scaleFromText(text.c_str());
    }
    XrmDestroyDatabase(database);
    return dpi;
}

}  // namespace

// The toolkits' own scale settings come first, as they are the user's word for this session:
// GDK_SCALE (GTK), then QT_SCALE_FACTOR (Qt); else Xft.dpi as a multiple of 96.
float CFrameWindow::desktopScale(void*) {
    for (const char* variable : {"GDK_SCALE", "QT_SCALE_FACTOR"})
        if (const float scale = scaleFromText(std::getenv(variable))) return scale;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const float dpi = xftDpi(display);
    XCloseDisplay(display);
    // An Xft.dpi of 144 gives 1.5; a missing one stays 0, the same result as having no display.
    return dpi / 96.0f;
}

std::unique_ptr<CFrameWindow> CFrameWindow::create(void* systemWindow, CFrame& frame, int32_t width, int32_t height) {
    // An X11 window is a number, not an address: the host's pointer-sized value carries the ID
    // itself.
    return X11FrameWindow::create(reinterpret_cast<uintptr_t>(systemWindow), frame, width, height);
}

std::unique_ptr<X11FrameWindow> X11FrameWindow::create(unsigned long parent, CFrame& frame, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<X11FrameWindow> w(new X11FrameWindow(frame));
    w->display = display;
    XErrorTrap trap(display);
    w->window = XCreateSimpleWindow(display, parent, 0, 0, width, height, 0, 0, 0);
    // XCreateSimpleWindow returns an ID before the server has answered, so a bad parent shows up
    // only after this sync. Zeroing the ID keeps the destructor from destroying a window that was
    // never made; it still closes the connection.
    if (!trap.sync()) {
        w->window = 0;
        return nullptr;
    }
    // Events are selected before mapping, otherwise the first Expose could be missed.
    XSelectInput(
        display, w->window,
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask);
    XMapWindow(display, w->window);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, w->window, &attributes)) return nullptr;
    w->surface = cairo_xlib_surface_create(display, w->window, attributes.visual, width, height);
    XFlush(display);
    return w;
}

X11FrameWindow::~X11FrameWindow() {
    if (!display) return;
    // The host may have destroyed its window, and ours inside it, already: the errors that the
    // last drawing and the destruction bring (cairo flushes when its surface goes) are caught.
    XErrorTrap trap(display);
    if (surface) cairo_surface_destroy(surface);
    if (window) XDestroyWindow(display, window);
    // Errors arrive asynchronously, so they are collected while the trap still stands and the
    // connection is open.
    trap.sync();
    XCloseDisplay(display);
}

void X11FrameWindow::handleEvents() {
    bool exposed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose: exposed = true; break;
            case ButtonPress: {
                if (frame.inMouseLoop()) break;  // the loop reads the pointer itself
                const CPoint where(event.xbutton.x, event.xbutton.y);
                if (event.xbutton.button == Button1) {
                    // A quick click may be released before we see it: the first read of the
                    // buttons gives the press itself, later reads the live state.
                    pressButtons = buttonsOf(event.xbutton.state) | kLButton;
                    pressPending = true;
                    frame.onMouseDown(where);
                    // Cleared even if no control read the buttons, or a later read would return
                    // this old press.
                    pressPending = false;
                } else if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
                    // X reports a wheel notch as a press of button 4 (up) or 5 (down).
                    frame.onWheel(where, event.xbutton.button == Button4 ? 1.0f : -1.0f);
                }
                break;
            }
            case KeyPress: {
                if (frame.inMouseLoop()) break;
                // Index 0 looks up the key without its modifiers; Shift is passed on separately.
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                const int32_t modifiers = (event.xkey.state & ShiftMask) ? kModifierShift : 0;
                const int32_t virtualKey = key == XK_Left    ? kVirtualLeft
                                           : key == XK_Up    ? kVirtualUp
                                           : key == XK_Right ? kVirtualRight
                                           : key == XK_Down  ? kVirtualDown
                                                             : 0;
                if (virtualKey) frame.onKeyDown(virtualKey, modifiers);
                break;
            }
            default: break;
        }
    }
    // However many exposures were queued, the frame is told once, after the queue is empty.
    if (exposed) frame.markDrawn();
}

void X11FrameWindow::present(const CFrameImage& image) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, static_cast<const CairoFrameImage&>(image).flushed(), 0, 0);
    // SOURCE replaces the window's pixels instead of blending the image over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    XFlush(display);
}

void X11FrameWindow::query() {
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask;
    // Fails when the pointer is on another screen; the last known buttons and location then stay
    // in force.
    if (XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
        lastButtons = buttonsOf(mask);
        lastLocation = CPoint(x, y);
    }
}

int32_t X11FrameWindow::buttons() {
    if (pressPending) {
        pressPending = false;
        return pressButtons;
    }
    query();
    return lastButtons;
}

CPoint X11FrameWindow::location() {
    query();
    return lastLocation;
}
