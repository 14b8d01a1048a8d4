// The frame's child window inside a host's X11 window: its own display connection, events
// handled when the editor idles, and the live pointer from the server. It shows the cairo
// backend's frame image, so it pairs with host/gui/cairo.
#pragma once

#include <cairo.h>

#include "host/gui/vstgui.h"

class X11FrameWindow : public CFrameWindow {
public:
    // A mapped width x height child of parent on the default display, or null.
    static std::unique_ptr<X11FrameWindow> create(unsigned long parent, CFrame& frame, int width, int height);
    ~X11FrameWindow() override;

    // Handles every pending event without waiting: presses go to the frame (none while it is in a
    // mouse loop), exposures are answered by showing the image again.
    void handleEvents() override;
    // Copies the frame's image into the window.
    void present(const CFrameImage& image) override;

    int32_t buttons() override;
    CPoint location() override;

private:
    explicit X11FrameWindow(CFrame& frame) : frame(frame) {}
    void query();

    CFrame& frame;                        // gets the events
    struct _XDisplay* display = nullptr;  // our own connection
    unsigned long window = 0;             // the child window
    cairo_surface_t* surface = nullptr;   // cairo's view of the window
    int32_t lastButtons = 0;              // from the last pointer query
    int32_t pressButtons = 0;             // state of the press being handled
    bool pressPending = false;            // that press not yet read by the control
    CPoint lastLocation;                  // from the last pointer query
};
