// CDrawContext's drawing, with cairo on the frame's image surface, in device pixels at the frame's
// scale. Bitmaps are copied pixel for pixel from their pixels at that scale (nearest filter,
// whole-pixel positions); text is Liberation Sans at the scaled size, anti-aliased.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/gui/cairo/CairoFrameImage.h"

struct CDrawContext::Native {
    cairo_t* cr;  // on the frame's image, clipped to the clip rectangle
};

namespace {

void setColour(cairo_t* cr, CColor c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// A cairo image over pixels that stay owned by their caller; format RGB24 ignores the top byte,
// ARGB32 takes it as premultiplied alpha.
cairo_surface_t* surfaceOver(const uint32_t* pixels, cairo_format_t format, int32_t width, int32_t height,
                             int32_t pixelsPerRow) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), format,
                                               width, height, pixelsPerRow * 4);
}

}  // namespace

CDrawContext::CDrawContext(CFrame* frame) : frame(frame), scale(frame->getScale()) {
    CRect size;
    frame->getSize(&size);
    clip = size;
    if (const auto* image = static_cast<const CairoFrameImage*>(frame->getImage()))
        native.reset(new Native{cairo_create(image->flushed())});
}

CDrawContext::~CDrawContext() {
    if (native) cairo_destroy(native->cr);
}

void CDrawContext::setClipRect(const CRect& units) {
    clip = units;
    if (!native) return;
    const CRect rect = scaledRect(units, scale);
    cairo_reset_clip(native->cr);
    // An empty rectangle clips everything away (cairo would turn a negative size around).
    cairo_rectangle(native->cr, rect.left, rect.top, std::max(0, rect.width()), std::max(0, rect.height()));
    cairo_clip(native->cr);
}

void CDrawContext::fillRect(const CRect& units, CColor colour) {
    if (!native || units.isEmpty()) return;
    const CRect rect = scaledRect(units, scale);
    setColour(native->cr, colour);
    cairo_rectangle(native->cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_fill(native->cr);
    frame->markDrawn();
}

void CDrawContext::drawString(const char* text, const CRect& units) {
    if (!native || !text || !*text) return;
    const CRect rect = scaledRect(units, scale);
    cairo_t* cr = native->cr;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    switch (font) {
        case kNormalFont:
            cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, 12 * scale);
            break;
    }
    cairo_font_extents_t face;
    cairo_text_extents_t extents;
    cairo_font_extents(cr, &face);
    cairo_text_extents(cr, text, &extents);
    const double x = rect.left + (rect.width() - extents.x_advance) / 2;
    const double y = rect.top + (rect.height() + face.ascent - face.descent) / 2;
    setColour(cr, fontColor);
    cairo_move_to(cr, std::round(x), std::round(y));
    cairo_show_text(cr, text);
    cairo_restore(cr);
    frame->markDrawn();
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& units, const CPoint& offset, bool transparent) {
    if (!native || !bitmap.isLoaded()) return;
    const CBitmap::Pixels& pixels = bitmap.pixelsAt(scale);
    const CRect rect = scaledRect(units, scale);
    const CPoint from(scaledPixels(offset.h, scale), scaledPixels(offset.v, scale));
    // The destination pixels that the bitmap covers, and the bitmap pixel drawn at the first.
    const CRect placed(rect.left - from.h, rect.top - from.v, rect.left - from.h + pixels.width,
                       rect.top - from.v + pixels.height);
    const CRect area = rect.intersection(placed);
    if (area.isEmpty()) return;
    const int32_t w = area.width(), h = area.height();
    const uint32_t* first = pixels.pixels.data() + (area.top - placed.top) * pixels.width + (area.left - placed.left);

    cairo_surface_t* source;
    std::vector<uint32_t> keyed;  // transparent: the area with alpha, the transparent colour see-through
    if (transparent) {
        keyed.resize(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t rgb = first[y * pixels.width + x];
                keyed[y * w + x] = rgb == CBitmap::kTransparentColour ? 0 : 0xff000000u | rgb;
            }
        source = surfaceOver(keyed.data(), CAIRO_FORMAT_ARGB32, w, h, w);
    } else {
        source = surfaceOver(first, CAIRO_FORMAT_RGB24, w, h, pixels.width);
    }
    cairo_t* cr = native->cr;
    cairo_set_source_surface(cr, source, area.left, area.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, area.left, area.top, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);  // lets go of the surface
    cairo_surface_destroy(source);
    frame->markDrawn();
}
