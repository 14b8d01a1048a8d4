#include "tools/HostWindow.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

std::unique_ptr<HostWindow> HostWindow::create(int width, int height, const char* title, std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the X display; is DISPLAY set?";
        return nullptr;
    }
    std::unique_ptr<HostWindow> w(new HostWindow);
    w->display = display;
    const int screen = DefaultScreen(display);
    w->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                    BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, w->window, title);
    w->fixSize(width, height);
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, w->window, &deleteAtom, 1);
    w->deleteAtom = deleteAtom;
    XSelectInput(display, w->window, StructureNotifyMask);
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

void* HostWindow::systemWindow() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

bool HostWindow::handleEvents() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom)
            closed = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) closed = true;
        if ((event.type == KeyPress || event.type == KeyRelease) && onKey)
            onKey(XLookupKeysym(&event.xkey, 0), event.type == KeyPress);
    }
    return !closed;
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
    fixSize(width, height);
    XResizeWindow(display, window, width, height);
    XSync(display, False);
}

void HostWindow::setTitle(const std::string& title) {
    XStoreName(display, window, title.c_str());
    XFlush(display);
}

void HostWindow::takeKeys(const std::vector<unsigned long>& keysyms) {
    // Without repeated releases, a held key is one press.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    // A passive grab per key on this window: while the window or the editor inside it has the
    // focus, the key's press and its release come here, not to the editor's own window.
    // A key another program holds already stays its own (the refusal is not fatal).
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (unsigned long keysym : keysyms) {
        const KeyCode code = XKeysymToKeycode(display, keysym);
        if (code != 0) XGrabKey(display, code, AnyModifier, window, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XSelectInput(display, window, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
    XFlush(display);
}
