#include <cstring>

#include "host/gui/vstgui.h"
#include "host/platform/win32.h"

namespace {

uint32_t read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint32_t kFileHeaderSize = 14;  // "BM", file size, two reserved words, pixel offset
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr int32_t kLargestSide = 4096;    // pixels; anything larger is not one of ours

}  // namespace

CBitmap::CBitmap(int32_t resourceID) {
    HMODULE module = currentModuleInstance();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(resourceID), RT_BITMAP);
    if (!resource) return;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    if (bytes) decode(bytes, SizeofResource(module, resource));
}

CBitmap::CBitmap(const void* bytes, uint32_t size) {
    if (bytes) decode(static_cast<const uint8_t*>(bytes), size);
}

// Two layouts hold the same image: a whole .bmp file (the file header, then the info header),
// as the resource table embeds it, and the bare image that starts with the info header, as a
// Windows bitmap resource holds it. Both: 24 bits per pixel, uncompressed, rows padded to 4 bytes,
// bottom-up unless the height is negative.
void CBitmap::decode(const uint8_t* bytes, uint32_t size) {
    uint32_t infoAt = 0, pixelsAt = 0;
    if (size >= kFileHeaderSize + kInfoHeaderSize && bytes[0] == 'B' && bytes[1] == 'M') {
        infoAt = kFileHeaderSize;
        pixelsAt = read32(bytes + 10);
    } else if (size >= kInfoHeaderSize) {
        // After the info header (of whatever size it says) come the colour table, if it has one.
        const uint32_t headerSize = read32(bytes);
        const uint32_t colours = read32(bytes + 32);
        if (headerSize < kInfoHeaderSize || headerSize > size || colours > 256) return;
        pixelsAt = headerSize + 4 * colours;
    } else {
        return;
    }
    const uint8_t* info = bytes + infoAt;
    if (read32(info) < kInfoHeaderSize) return;
    const int32_t w = static_cast<int32_t>(read32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(read32(info + 8));
    const bool topDown = rawHeight < 0;
    const int32_t h = topDown ? -rawHeight : rawHeight;
    if (read16(info + 14) != 24 || read32(info + 16) != 0) return;
    if (w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide) return;
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    if (pixelsAt > size || static_cast<uint64_t>(rowBytes) * h > size - pixelsAt) return;

    pixels.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bytes + pixelsAt + rowBytes * (topDown ? y : h - 1 - y);
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            out[x] = r << 16 | g << 8 | b;
        }
    }
    width = w;
    height = h;
}

void CBitmap::forget() {
    if (--references == 0) delete this;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (context) context->drawBitmap(*this, rect, offset, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (context) context->drawBitmap(*this, rect, offset, true);
}
