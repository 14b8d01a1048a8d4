// The GDI backend's frame image: a top-down 32-bit DIB section selected into its own memory DC.
// Its pixels are 0x00RRGGBB, the layout of CBitmap's pixels. The Win32 window blits from the DC.
#pragma once

#include <windows.h>

#include "host/gui/vstgui.h"

class GdiFrameImage : public CFrameImage {
public:
    static std::unique_ptr<GdiFrameImage> create(int32_t width, int32_t height);
    ~GdiFrameImage() override;
    GdiFrameImage(const GdiFrameImage&) = delete;
    GdiFrameImage& operator=(const GdiFrameImage&) = delete;

    uint32_t pixel(int32_t x, int32_t y) const override;
    bool writePng(const char* path) const override;

    HDC dc() const { return memory; }
    int32_t width() const { return w; }
    int32_t height() const { return h; }
    // The pixels, with every GDI drawing so far written to them.
    uint32_t* bits() const {
        GdiFlush();
        return pixels;
    }

private:
    GdiFrameImage() = default;

    HDC memory = nullptr;        // owned; holds the DIB section while the image lives
    HBITMAP dib = nullptr;       // owned
    HGDIOBJ previous = nullptr;  // the DC's own bitmap, put back before the DC is deleted
    uint32_t* pixels = nullptr;  // the DIB's memory, w x h, rows from the top
    int32_t w = 0, h = 0;        // pixels
};
