// A private X server for the window tests, a user who moves its pointer, and the host's GUI loop
// that idles an editor while the user acts.
#pragma once

// Include after the test framework: X11's macros (None, Bool, Status) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace support {

inline std::string findXvfb() {
    for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

// A private X server on a free display number, which it reports through -displayfd; stopped
// with the object. It does not reset when its last client goes (a reset refuses the connections
// that arrive meanwhile), so tests may close every connection between them.
class Xvfb {
public:
    explicit Xvfb(const std::string& program) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            // The server goes with the test, even when the test dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        ssize_t got = 0;
        for (ssize_t n; got < 31 && (n = read(fds[0], buffer + got, 31 - got)) > 0;) {
            got += n;
            if (buffer[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got > 0) display = ":" + std::string(buffer, buffer + got - (buffer[got - 1] == '\n' ? 1 : 0));
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string display;  // ":N", empty if it did not start

private:
    pid_t pid = -1;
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
