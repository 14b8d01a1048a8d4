// The window tests' private X server (Xvfb.h), a user who moves its pointer, and the host's GUI loop
// that idles an editor while the user acts.
#pragma once

// Include after the test framework: X11's macros (None, Bool, Status) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/Xvfb.h"

namespace support {

// The private server a suite of window tests shares: started before its first test, DISPLAY
// naming it, and stopped after its last. Each test skips where Xvfb is not installed.
class SuiteXServer {
public:
    void start(const char* screen = "640x480x24") {
        const std::string program = findXvfb();
        if (program.empty()) return;
        XInitThreads();
        server = std::make_unique<Xvfb>(program, screen);
        if (!server->display.empty()) setenv("DISPLAY", server->display.c_str(), 1);
    }
    void stop() { server.reset(); }
    bool installed() const { return server != nullptr; }
    bool running() const { return server && !server->display.empty(); }

private:
    std::unique_ptr<Xvfb> server;
};

// Pointer actions on the server, from a second connection on another thread, as a user would.
// Positions are in the window's coordinates, where it was when the user came (the window may go
// while the user acts).
class PointerUser {
public:
    explicit PointerUser(unsigned long window) : display(XOpenDisplay(nullptr)) {
        Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    }
    ~PointerUser() { XCloseDisplay(display); }
    PointerUser(const PointerUser&) = delete;
    PointerUser& operator=(const PointerUser&) = delete;

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

private:
    Display* display;
    int originX = 0, originY = 0;  // the window's top left corner on the screen
};

// What a user does on the panel in the drag tests: presses Pan's knob (at 370, 60) in its middle,
// drags it 50 pixels left and lets go, then clicks the Sync toggle (at 60, 65) without a drag. On
// a panel drawn at a scale, the same places and distances on the panel are scale times as many
// pixels.
inline void dragPanLeftThenClickSync(unsigned long window, int scale = 1) {
    PointerUser user(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    user.moveTo(380 * scale, 70 * scale);
    user.button(true);
    for (int dx = 5; dx <= 50; dx += 5) user.moveTo((380 - dx) * scale, 70 * scale);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    user.button(false);
    user.moveTo(65 * scale, 70 * scale);
    user.button(true);
    user.button(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Runs the user's actions on a thread of their own while `idle` runs every few milliseconds, as
// a DAW's GUI thread idles an editor; then idles ten more times.
inline void idleWhile(const std::function<void()>& idle, const std::function<void()>& actions) {
    std::atomic<bool> done{false};
    std::thread user([&] {
        actions();
        done = true;
    });
    while (!done) {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    user.join();
    for (int i = 0; i < 10; ++i) idle();
}

}  // namespace support
