#include <cairo.h>

#include <cmath>

#include "host/gui/vstgui.h"

CDrawContext::CDrawContext(CFrame* frame) : frame(frame), cr(cairo_create(frame->image())) {}

CDrawContext::~CDrawContext() { cairo_destroy(cr); }

int32_t CDrawContext::getMouseButtons() {
    CPointerSource* source = frame->pointer();
    return source ? source->buttons() : 0;
}

void CDrawContext::getMouseLocation(CPoint& where) {
    if (CPointerSource* source = frame->pointer()) where = source->location();
}

void CDrawContext::drawString(const char* text, const CRect& rect) {
    if (!text || !*text) return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    switch (font) {
        case kNormalFont:
            cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, 12);
            break;
    }
    cairo_font_extents_t font;
    cairo_text_extents_t extents;
    cairo_font_extents(cr, &font);
    cairo_text_extents(cr, text, &extents);
    const double x = rect.left + (rect.width() - extents.x_advance) / 2;
    const double y = rect.top + (rect.height() + font.ascent - font.descent) / 2;
    cairo_set_source_rgba(cr, fontColor.red / 255.0, fontColor.green / 255.0, fontColor.blue / 255.0,
                          fontColor.alpha / 255.0);
    cairo_move_to(cr, std::round(x), std::round(y));
    cairo_show_text(cr, text);
    cairo_restore(cr);
    frame->markDrawn();
}
