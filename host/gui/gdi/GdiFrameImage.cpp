#include "host/gui/gdi/GdiFrameImage.h"

#include "host/gui/gdi/PngFile.h"

std::unique_ptr<CFrameImage> CFrameImage::create(int32_t width, int32_t height) {
    return GdiFrameImage::create(width, height);
}

std::unique_ptr<GdiFrameImage> GdiFrameImage::create(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::unique_ptr<GdiFrameImage> image(new GdiFrameImage);
    image->w = width;
    image->h = height;
    void* bits = nullptr;
    image->dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    image->memory = CreateCompatibleDC(nullptr);
    if (!image->dib || !bits || !image->memory) return nullptr;
    image->pixels = static_cast<uint32_t*>(bits);
    image->previous = SelectObject(image->memory, image->dib);
    return image;
}

GdiFrameImage::~GdiFrameImage() {
    if (memory) {
        if (previous) SelectObject(memory, previous);
        DeleteDC(memory);
    }
    if (dib) DeleteObject(dib);
}

uint32_t GdiFrameImage::pixel(int32_t x, int32_t y) const { return bits()[y * w + x] & 0xffffffu; }

bool GdiFrameImage::writePng(const char* path) const { return writeRgbPng(path, bits(), w, h, w); }
