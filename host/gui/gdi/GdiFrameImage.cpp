/*
 * Makes the 32-bit DIB section that a frame is drawn into, selected into a memory DC, and reads
 * its pixels.
 */
#include "host/gui/gdi/GdiFrameImage.h"

std::unique_ptr<CFrameImage> CFrameImage::create(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib) DeleteObject(dib);
        DeleteDC(dc);
        return nullptr;
    }
    // The pixel memory belongs to the DIB and goes with it.
    const HGDIOBJ previous = SelectObject(dc, dib);
    return std::make_unique<GdiFrameImage>(dc, dib, previous, static_cast<uint32_t*>(bits), width, height);
}

GdiFrameImage::~GdiFrameImage() {
    // GDI does not delete a bitmap still selected into a DC, so the old one goes back first.
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
}

uint32_t GdiFrameImage::pixel(int32_t x, int32_t y) const { return row(y)[x] & 0xffffffu; }
