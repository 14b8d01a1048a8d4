// CDrawContext's drawing on the GDI frame image. Rectangles, lines and bitmaps are written
// straight into the DIB's pixels (exact, and the same pixels the cairo backend makes); text is
// drawn by GDI in Arial.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/gui/gdi/GdiFrameImage.h"

struct CDrawContext::Native {
    const GdiFrameImage* image;  // the frame's image
};

namespace {

uint32_t rgb(CColor c) { return static_cast<uint32_t>(c.red) << 16 | c.green << 8 | c.blue; }

}  // namespace

CDrawContext::CDrawContext(CFrame* frame) : frame(frame) {
    CRect size;
    frame->getSize(&size);
    clip = size;
    if (const auto* image = static_cast<const GdiFrameImage*>(frame->getImage())) native.reset(new Native{image});
}

CDrawContext::~CDrawContext() = default;

void CDrawContext::setClipRect(const CRect& rect) { clip = rect; }

void CDrawContext::fillRect(const CRect& rect, CColor colour) {
    if (!native) return;
    const CRect area = rect.intersection(clip);
    if (area.isEmpty()) return;
    const uint32_t value = rgb(colour);
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::fill_n(native->image->row(y) + area.left, area.width(), value);
    frame->markDrawn();
}

void CDrawContext::frameRect(const CRect& rect, CColor colour) {
    if (rect.isEmpty()) return;
    fillRect(CRect(rect.left, rect.top, rect.right, rect.top + 1), colour);
    fillRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), colour);
    fillRect(CRect(rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1), colour);
    fillRect(CRect(rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1), colour);
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to, CColor colour) {
    // Whole pixels along the longer axis, the other coordinate rounded (Bresenham's choice).
    const int32_t dx = to.h - from.h, dy = to.v - from.v;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    for (int32_t i = 0; i <= steps; ++i) {
        const double t = steps ? static_cast<double>(i) / steps : 0;
        const int32_t x = from.h + static_cast<int32_t>(std::round(dx * t));
        const int32_t y = from.v + static_cast<int32_t>(std::round(dy * t));
        fillRect(CRect(x, y, x + 1, y + 1), colour);
    }
}

void CDrawContext::drawString(const char* text, const CRect& rect) {
    if (!native || !text || !*text) return;
    const CRect area = rect.intersection(clip);
    if (area.isEmpty()) return;
    const HDC dc = native->image->dc;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // Arial with a 12-pixel em, like the cairo backend's 12-pixel face.
    HFONT face = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    SelectObject(dc, face);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(fontColor.red, fontColor.green, fontColor.blue));
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    // Centred as the cairo backend centres: by advance width, and by ascent and descent.
    const int length = static_cast<int>(std::strlen(text));
    SIZE extent{};
    TEXTMETRICA metrics{};
    GetTextExtentPoint32A(dc, text, length, &extent);
    GetTextMetricsA(dc, &metrics);
    const double x = rect.left + (rect.width() - extent.cx) / 2.0;
    const double y = rect.top + (rect.height() + metrics.tmAscent - metrics.tmDescent) / 2.0;
    TextOutA(dc, static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), text, length);
    RestoreDC(dc, saved);
    DeleteObject(face);
    GdiFlush();
    frame->markDrawn();
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& rect, const CPoint& offset, bool transparent) {
    if (!native || !bitmap.isLoaded()) return;
    // The destination pixels that the bitmap covers, and the bitmap pixel drawn at the first.
    const CRect placed(rect.left - offset.h, rect.top - offset.v, rect.left - offset.h + bitmap.getWidth(),
                       rect.top - offset.v + bitmap.getHeight());
    const CRect area = rect.intersection(placed).intersection(clip);
    if (area.isEmpty()) return;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint32_t* source = bitmap.getPixels() + (y - placed.top) * bitmap.getWidth() + (area.left - placed.left);
        uint32_t* target = native->image->row(y) + area.left;
        for (int32_t x = 0; x < area.width(); ++x)
            if (!transparent || source[x] != CBitmap::kTransparentColour) target[x] = source[x];
    }
    frame->markDrawn();
}
