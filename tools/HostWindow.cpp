#include "tools/HostWindow.h"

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
    // A fixed size: the editor does not resize.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, w->window, hints);
    XFree(hints);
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
    }
    return !closed;
}
