/*
 * Opens a fixed-size top-level X11 window on its own display connection and turns the events
 * queued there into callbacks. create sets title, identity, size limits and close protocol before
 * it maps the window; the caller then calls handleEvents repeatedly, which drains the queue and
 * hands pointer and exposure events to handleOwnEvent. Key events flow only after takeKeys has
 * grabbed keys and widened the event mask. The closed flag, once set, stays set, so every later
 * handleEvents call answers false.
 */
#include "tools/HostWindow.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace {

// The property holds 8-bit units, so the length is the byte count without a terminating null: a
// title of three two-byte characters is stored as 6.
void setUtf8Property(Display* display, Window window, const char* name, const std::string& text) {
    XChangeProperty(display, window, XInternAtom(display, name, False), XInternAtom(display, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

void setIdentity(Display* display, Window window, const WindowIdentity& identity) {
    XClassHint* hint = XAllocClassHint();
    // XClassHint wants writable pointers, but XSetClassHint only reads the strings into the
    // property. They stay owned by identity, and XFree releases the structure alone.
    hint->res_name = const_cast<char*>(identity.instance.c_str());
    hint->res_class = const_cast<char*>(identity.className.c_str());
    XSetClassHint(display, window, hint);
    XFree(hint);
    // Format 32 properties are arrays of long in Xlib, whatever the size of long.
    if (identity.icon.size() > 2)
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(identity.icon.data()),
                        static_cast<int>(identity.icon.size()));
}

}  // namespace

std::unique_ptr<HostWindow> HostWindow::create(int width, int height, const char* title, std::string& error,
                                               const WindowIdentity* identity) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the X display; is DISPLAY set?";
        return nullptr;
    }
    std::unique_ptr<HostWindow> w(new HostWindow);
    // From here the destructor owns the connection and closes it.
    w->display = display;
    const int screen = DefaultScreen(display);
    w->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                    BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, w->window, title);
    setUtf8Property(display, w->window, "_NET_WM_NAME", title);
    if (identity) setIdentity(display, w->window, *identity);
    w->fixSize(width, height);
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW registered, a window manager sends a message on closing instead of
    // cutting the whole connection; handleEvents compares that message with deleteAtom.
    XSetWMProtocols(display, w->window, &deleteAtom, 1);
    w->deleteAtom = deleteAtom;
    XSelectInput(display, w->window, w->eventMask());
    XMapWindow(display, w->window);
    XSync(display, False);
    return w;
}

HostWindow::~HostWindow() {
    if (display) {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
}

// The pointer carries the window id as a number and must not be dereferenced.
void* HostWindow::systemWindow() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

bool HostWindow::handleEvents() {
    // XPending does not wait, so an empty queue returns at once and the host's loop can go on with
    // other work.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom)
            closed = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) closed = true;
        if (event.xany.window == window) handleOwnEvent(event);
        if ((event.type == KeyPress || event.type == KeyRelease) && onKey) {
            // Stored before the callback runs, so onKey can already ask lastKeyHadControl about
            // this very key. Index 0 below picks the unshifted symbol: Shift+A reports the same
            // keysym as A.
            controlWithKey = (event.xkey.state & ControlMask) != 0;
            onKey(XLookupKeysym(&event.xkey, 0), event.type == KeyPress);
        }
    }
    return !closed;
}

void HostWindow::handleOwnEvent(const XEvent& event) {
    // One uncovering may arrive as several rectangles whose count runs down, say 2, 1, 0; drawing
    // waits for the last, so it happens once.
    if (event.type == Expose && event.xexpose.count == 0 && onExpose) onExpose();
    if (!onPointer) return;
    if ((event.type == ButtonPress || event.type == ButtonRelease) && event.xbutton.button == Button1)
        onPointer({event.type == ButtonPress ? WindowPointer::Press : WindowPointer::Release, event.xbutton.x,
                   event.xbutton.y});
    if (event.type == MotionNotify) onPointer({WindowPointer::Motion, event.xmotion.x, event.xmotion.y});
    if (event.type == LeaveNotify) onPointer({WindowPointer::Leave, event.xcrossing.x, event.xcrossing.y});
}

// A fixed size: the window is the editor's size, which changes only when the editor asks.
void HostWindow::fixSize(int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

void HostWindow::resize(int width, int height) {
    // The limits move first, because a window manager may hold a resize to the old minimum and
    // maximum.
    fixSize(width, height);
    XResizeWindow(display, window, width, height);
    XSync(display, False);
}

void HostWindow::setTitle(const std::string& title) {
    XStoreName(display, window, title.c_str());
    setUtf8Property(display, window, "_NET_WM_NAME", title);
    XFlush(display);
}

void HostWindow::takeKeys(const std::vector<unsigned long>& keysyms) {
    // Without repeated releases, a held key is one press.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    // A passive grab per key on this window: while the window or the editor inside it has the
    // focus, the key's press and its release come here, not to the editor's own window.
    // A key another program holds already stays its own (the refusal is not fatal).
    XSync(display, False);
    // The error handler belongs to the whole process and X errors arrive late. The sync before
    // this line delivers older errors to the previous handler, and the one after the loop brings
    // in refused grabs while this one still swallows them.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (unsigned long keysym : keysyms) {
        const KeyCode code = XKeysymToKeycode(display, keysym);
        // Code 0 means the keyboard has no such key. AnyModifier lets the grab work with Shift,
        // Ctrl or Num Lock held.
        if (code != 0) XGrabKey(display, code, AnyModifier, window, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    // XSelectInput replaces the earlier mask, so the base events must be named again or exposure
    // and pointer reports would stop.
    XSelectInput(display, window, eventMask() | KeyPressMask | KeyReleaseMask);
    XFlush(display);
}

// Button1MotionMask reports motion only while the left button is down, so onPointer hears drags
// and not plain hovering.
long HostWindow::eventMask() const {
    return StructureNotifyMask | ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
           LeaveWindowMask;
}
