// The GDI backend's frame image: a 32-bit top-down DIB section selected into a memory device
// context, so that GDI text and direct pixel writes land in the same memory. The Win32 window
// shows it.
#pragma once

#include <windows.h>

#include "host/gui/vstgui.h"

class GdiFrameImage : public CFrameImage {
public:
    GdiFrameImage(HDC dc, HBITMAP dib, HGDIOBJ previous, uint32_t* bits, int32_t width, int32_t height)
        : dc(dc), dib(dib), previous(previous), bits(bits), width(width), height(height) {}
    ~GdiFrameImage() override;
    GdiFrameImage(const GdiFrameImage&) = delete;
    GdiFrameImage& operator=(const GdiFrameImage&) = delete;

    uint32_t pixel(int32_t x, int32_t y) const override;
    // No PNG encoder on Windows: the offscreen picture is a tool of the Linux build.
    bool writePng(const char*) const override { return false; }

    // The pixel row y, 0x00RRGGBB per pixel, with every GDI drawing so far written to it.
    uint32_t* row(int32_t y) const {
        GdiFlush();
        return bits + static_cast<size_t>(y) * width;
    }

    const HDC dc;                 // memory device context holding the DIB section
    const HBITMAP dib;            // owned
    const HGDIOBJ previous;       // the context's bitmap before dib, put back before deleting
    uint32_t* const bits;         // the DIB's pixels, width x height, top row first
    const int32_t width, height;  // pixels
};
