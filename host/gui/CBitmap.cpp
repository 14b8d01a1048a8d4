#include <cairo.h>

#include <cstring>

#include "host/gui/vstgui.h"
#include "host/platform/win32.h"

namespace {

uint32_t read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

CBitmap::CBitmap(int32_t resourceID) {
    HMODULE module = currentModuleInstance();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(resourceID), "BMP");
    if (!resource) return;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    const DWORD size = SizeofResource(module, resource);
    // A BMP file: 14-byte file header, 40-byte info header, then 24-bit rows padded to 4 bytes.
    if (!bytes || size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return;
    const uint32_t pixelsAt = read32(bytes + 10);
    const int32_t w = static_cast<int32_t>(read32(bytes + 18));
    const int32_t rawHeight = static_cast<int32_t>(read32(bytes + 22));
    const int32_t h = rawHeight < 0 ? -rawHeight : rawHeight;
    if (read16(bytes + 28) != 24 || read32(bytes + 30) != 0 || w <= 0 || h <= 0 || w > 4096 || h > 4096) return;
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    if (pixelsAt > size || static_cast<uint64_t>(rowBytes) * h > size - pixelsAt) return;

    opaque = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    masked = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    uint8_t* opaqueData = cairo_image_surface_get_data(opaque);
    uint8_t* maskedData = cairo_image_surface_get_data(masked);
    const int opaqueStride = cairo_image_surface_get_stride(opaque);
    const int maskedStride = cairo_image_surface_get_stride(masked);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bytes + pixelsAt + rowBytes * (rawHeight < 0 ? y : h - 1 - y);
        auto* o = reinterpret_cast<uint32_t*>(opaqueData + y * opaqueStride);
        auto* m = reinterpret_cast<uint32_t*>(maskedData + y * maskedStride);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            const uint32_t rgb = r << 16 | g << 8 | b;
            o[x] = 0xff000000u | rgb;
            m[x] = rgb == 0xffffffu ? 0 : 0xff000000u | rgb;
        }
    }
    cairo_surface_mark_dirty(opaque);
    cairo_surface_mark_dirty(masked);
    width = w;
    height = h;
}

CBitmap::~CBitmap() {
    if (opaque) cairo_surface_destroy(opaque);
    if (masked) cairo_surface_destroy(masked);
}

void CBitmap::forget() {
    if (--references == 0) delete this;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    paint(context, opaque, rect, offset);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    paint(context, masked, rect, offset);
}

void CBitmap::paint(CDrawContext* context, cairo_surface_t* source, const CRect& rect, const CPoint& offset) {
    if (!context || !source) return;
    cairo_t* cr = context->cairo();
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    // Only the bitmap's own pixels are copied; an area beyond its edge stays as it was.
    cairo_rectangle(cr, rect.left, rect.top, width - offset.h, height - offset.v);
    cairo_set_source_surface(cr, source, rect.left - offset.h, rect.top - offset.v);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_fill(cr);
    cairo_restore(cr);
    context->getFrame()->markDrawn();
}
