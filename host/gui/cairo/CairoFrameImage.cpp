/*
 * Makes the RGB24 surface that a frame is drawn into and reads it back, flushing pending drawing
 * first.
 */
#include "host/gui/cairo/CairoFrameImage.h"

std::unique_ptr<CFrameImage> CFrameImage::create(int32_t width, int32_t height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // On failure cairo returns an error surface, not null.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<CairoFrameImage>(surface);
}

uint32_t CairoFrameImage::pixel(int32_t x, int32_t y) const {
    const uint8_t* row = cairo_image_surface_get_data(flushed()) + y * cairo_image_surface_get_stride(surface);
    // RGB24 leaves the top byte undefined, hence the mask.
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
}

bool CairoFrameImage::writePng(const char* path) const {
    return cairo_surface_write_to_png(flushed(), path) == CAIRO_STATUS_SUCCESS;
}
