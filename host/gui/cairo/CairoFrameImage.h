// The cairo backend's frame image: an RGB24 image surface. The X11 window shows it.
#pragma once

#include <cairo.h>

#include "host/gui/vstgui.h"

class CairoFrameImage : public CFrameImage {
public:
    explicit CairoFrameImage(cairo_surface_t* surface) : surface(surface) {}
    ~CairoFrameImage() override { cairo_surface_destroy(surface); }
    CairoFrameImage(const CairoFrameImage&) = delete;
    CairoFrameImage& operator=(const CairoFrameImage&) = delete;

    uint32_t pixel(int32_t x, int32_t y) const override;
    bool writePng(const char* path) const override;
    // The surface, with every drawing so far written to its pixels.
    cairo_surface_t* flushed() const {
        cairo_surface_flush(surface);
        return surface;
    }

private:
    cairo_surface_t* surface;  // owned
};
