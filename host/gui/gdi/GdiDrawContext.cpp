// CDrawContext's drawing into the GDI frame image, in device pixels at the frame's scale.
// Rectangles, lines and bitmaps (from their pixels at that scale) are written straight into the
// DIB's pixels, so they come out pixel for pixel as the artwork is; text goes through GDI in Arial
// (or a face with Arial's metrics where Arial is missing) at the scaled size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/gui/gdi/GdiFrameImage.h"

struct CDrawContext::Native {
    const GdiFrameImage& image;
    HFONT font = nullptr;  // kNormalFont, made at the first text; owned
};

namespace {

constexpr int kNormalFontHeight = -12;  // GDI's negative height: 12 pixels to the em at 1x, as the toolkit's 12

uint32_t rgbOf(CColor c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; }

// The colour over what is there, by its alpha: 255 replaces, 0 leaves it.
uint32_t over(uint32_t under, CColor c) {
    if (c.alpha == 255) return rgbOf(c);
    auto mix = [&](uint32_t top, int shift) {
        const uint32_t bottom = (under >> shift) & 0xff;
        return ((top * c.alpha + bottom * (255 - c.alpha) + 127) / 255) << shift;
    };
    return mix(c.red, 16) | mix(c.green, 8) | mix(c.blue, 0);
}

// Arial, or the face the system offers in its place when it has no Arial: Liberation Sans if it
// is there (it has Arial's metrics), else the font mapper's choice of a Swiss face.
HFONT createNormalFont(HDC dc, float scale) {
    const int height = static_cast<int>(std::lround(kNormalFontHeight * scale));
    for (const char* face : {"Arial", "Liberation Sans"}) {
        HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
        if (!font) continue;
        char chosen[LF_FACESIZE] = {};
        const HGDIOBJ previous = SelectObject(dc, font);
        GetTextFaceA(dc, LF_FACESIZE, chosen);
        SelectObject(dc, previous);
        if (_stricmp(chosen, face) == 0) return font;
        DeleteObject(font);
    }
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

}  // namespace

CDrawContext::CDrawContext(CFrame* frame) : frame(frame), scale(frame->getScale()) {
    CRect size;
    frame->getSize(&size);
    clip = size;
    if (const auto* image = static_cast<const GdiFrameImage*>(frame->getImage())) native.reset(new Native{*image});
}

CDrawContext::~CDrawContext() {
    if (native && native->font) DeleteObject(native->font);
}

// The clip is applied at each drawing call: contexts on the same frame share the image's DC.
void CDrawContext::setClipRect(const CRect& rect) { clip = rect; }

void CDrawContext::fillRect(const CRect& units, CColor colour) {
    if (!native) return;
    const CRect area = scaledRect(units.intersection(clip), scale)
                           .intersection(CRect(0, 0, native->image.width(), native->image.height()));
    if (area.isEmpty()) return;
    uint32_t* bits = native->image.bits();
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* row = bits + y * native->image.width();
        for (int32_t x = area.left; x < area.right; ++x) row[x] = over(row[x], colour);
    }
    frame->markDrawn();
}

void CDrawContext::drawString(const char* text, const CRect& units) {
    if (!native || !text || !*text) return;
    const CRect rect = scaledRect(units, scale);
    const CRect area = scaledRect(units.intersection(clip), scale);
    if (area.isEmpty()) return;
    HDC dc = native->image.dc();
    if (!native->font) native->font = createNormalFont(dc, scale);
    const int length = static_cast<int>(std::strlen(text));
    const HGDIOBJ previousFont = SelectObject(dc, native->font);
    TEXTMETRICA metrics{};
    SIZE extent{};
    GetTextMetricsA(dc, &metrics);
    GetTextExtentPoint32A(dc, text, length, &extent);
    // Centred as the toolkit centres text: the advance across, the baseline where ascent and
    // descent sit evenly in the height.
    const double x = rect.left + (rect.width() - extent.cx) / 2.0;
    const double y = rect.top + (rect.height() + metrics.tmAscent - metrics.tmDescent) / 2.0;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(fontColor.red, fontColor.green, fontColor.blue));
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    const RECT bounds{area.left, area.top, area.right, area.bottom};
    ExtTextOutA(dc, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), ETO_CLIPPED, &bounds, text,
                static_cast<UINT>(length), nullptr);
    SelectObject(dc, previousFont);
    GdiFlush();
    frame->markDrawn();
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& units, const CPoint& offset, bool transparent) {
    if (!native || !bitmap.isLoaded()) return;
    const CBitmap::Pixels& pixels = bitmap.pixelsAt(scale);
    const CRect rect = scaledRect(units, scale);
    const CPoint source(scaledPixels(offset.h, scale), scaledPixels(offset.v, scale));
    // The destination pixels that the bitmap covers, and the bitmap pixel drawn at the first.
    const CRect placed(rect.left - source.h, rect.top - source.v, rect.left - source.h + pixels.width,
                       rect.top - source.v + pixels.height);
    const CRect area = rect.intersection(placed)
                           .intersection(scaledRect(clip, scale))
                           .intersection(CRect(0, 0, native->image.width(), native->image.height()));
    if (area.isEmpty()) return;
    uint32_t* bits = native->image.bits();
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint32_t* from = pixels.pixels.data() + (y - placed.top) * pixels.width + (area.left - placed.left);
        uint32_t* to = bits + y * native->image.width() + area.left;
        for (int32_t x = 0; x < area.width(); ++x)
            if (!transparent || from[x] != CBitmap::kTransparentColour) to[x] = from[x];
    }
    frame->markDrawn();
}
