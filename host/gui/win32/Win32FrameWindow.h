// The frame's child window inside a host's window: a WS_CHILD window of the host's HWND whose
// window procedure hands presses, wheel turns and arrow keys to the frame and paints the GDI
// backend's image. The live pointer comes from GetAsyncKeyState and GetCursorPos, so a mouse
// loop sees the button go up even outside the window.
#pragma once

#include <windows.h>

#include "host/gui/vstgui.h"

class Win32FrameWindow : public CFrameWindow {
public:
    // A shown width x height child of parent, or null.
    static std::unique_ptr<Win32FrameWindow> create(HWND parent, CFrame& frame, int32_t width, int32_t height);
    ~Win32FrameWindow() override;

    // Dispatches the messages waiting for this window, so that a mouse loop inside the window
    // procedure still sees moves, paints and the button going up.
    void handleEvents() override;
    // One BitBlt of the frame's image into the window.
    void present(const CFrameImage& image) override;

    int32_t buttons() override;
    CPoint location() override;

    HWND handle() const { return window; }

private:
    explicit Win32FrameWindow(CFrame& frame) : frame(frame) {}
    // Hosts may call in on a stack that is only 4-byte aligned.
    __attribute__((force_align_arg_pointer)) static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam,
                                                                               LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paintInto(HDC dc);
    void press(WPARAM wParam, LPARAM lParam);

    CFrame& frame;              // gets the input
    HWND window = nullptr;      // null once destroyed (also by the host destroying its own window)
    int32_t pressButtons = 0;   // state of the press being handled
    bool pressPending = false;  // that press not yet read by the control
    CPoint lastLocation;        // the cursor at the last read
};
