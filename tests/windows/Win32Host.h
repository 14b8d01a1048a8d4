// The Win32 host's side of an editor test under Wine with an X display, beside its window and
// the pixels it shows (tests/support/PanelPixels.h): its message loop, and a user's hand on the
// mouse through the window system's input queue.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace win32host {

// The host's GUI loop: `turns` rounds of its messages (timers among them), 10 ms apart.
inline void pumpMessages(int turns = 1) {
    for (int i = 0; i < turns; ++i) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

// A user's hand on the mouse, through SendInput; its points are in the window's client area.
class User {
public:
    explicit User(HWND window) : window(window) {}
    // In absolute screen coordinates (0..65535 across the screen).
    void moveTo(POINT at) {
        ClientToScreen(window, &at);
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = (at.x * 65535 + w / 2) / (w - 1);
        input.mi.dy = (at.y * 65535 + h / 2) / (h - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof(input));
        Sleep(20);
    }
    void button(bool down) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        SendInput(1, &input, sizeof(input));
        Sleep(150);
    }
    void click(POINT at) {
        moveTo(at);
        button(true);
        button(false);
    }

    // Pan (at 380, 70) dragged 50 pixels left, let go, then a click on the LFO 1 Sync toggle:
    // the drag the Linux editor tests make.
    void dragPanLeftThenClickSync() {
        Sleep(200);
        moveTo({380, 70});
        button(true);
        for (int dx = 5; dx <= 50; dx += 5) moveTo({380 - dx, 70});
        Sleep(100);
        button(false);
        click({65, 70});
        Sleep(200);
    }

private:
    HWND window;
};

// Runs the user's actions on a thread of their own while the host's GUI loop turns (idle, every
// few milliseconds), as in a DAW; then ten more turns.
inline void idleWhile(const std::function<void()>& idle, const std::function<void(User&)>& actions, HWND window) {
    std::atomic<bool> done{false};
    std::thread hand([&] {
        User user(window);
        actions(user);
        done = true;
    });
    while (!done) idle();
    hand.join();
    for (int i = 0; i < 10; ++i) idle();
}

}  // namespace win32host
