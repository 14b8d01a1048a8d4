// The frame's child window inside a host's X11 window: its own display connection, events
// handled when the editor idles, and the live pointer from the server.
#pragma once

#include <memory>

#include "host/gui/vstgui.h"

class X11Window : public CPointerSource {
public:
    // A mapped width x height child of parent on the default display, or null.
    static std::unique_ptr<X11Window> create(unsigned long parent, int width, int height);
    ~X11Window() override;

    // Handles every pending event without waiting: presses go to the frame (none while it is in a
    // mouse loop), exposures are answered by showing the image again.
    void handleEvents(CFrame& frame);
    // Copies the frame's image into the window.
    void present(cairo_surface_t* image);
    unsigned long id() const { return window; }

    int32_t buttons() override;
    CPoint location() override;

private:
    X11Window() = default;
    void query();

    struct _XDisplay* display = nullptr;  // our own connection
    unsigned long window = 0;             // the child window
    cairo_surface_t* surface = nullptr;   // cairo's view of the window
    int32_t lastButtons = 0;              // from the last pointer query
    int32_t pressButtons = 0;             // state of the press being handled
    bool pressPending = false;            // that press not yet read by the control
    CPoint lastLocation;                  // from the last pointer query
};
