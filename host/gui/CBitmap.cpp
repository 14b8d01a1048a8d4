#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/gui/PngImage.h"
#include "host/gui/vstgui.h"
#include "host/platform/win32.h"

namespace {

uint32_t read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint32_t kFileHeaderSize = 14;  // "BM", file size, two reserved words, pixel offset
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr int32_t kLargestSide = 4096;    // pixels; anything larger is not one of ours

// The bytes of one of the module's resources, or null.
const uint8_t* findResource(int32_t id, const char* type, uint32_t& size) {
    HMODULE module = currentModuleInstance();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!resource) return nullptr;
    size = SizeofResource(module, resource);
    return static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
}

// The pixels of the bitmap drawn at a scale: from the module's PNG resource of that scale when it
// has one of the right size, else each 1x pixel enlarged to the device pixels it covers.
CBitmap::Pixels drawnAt(int32_t resourceID, const CBitmap::Pixels& unscaled, float scale) {
    CBitmap::Pixels p;
    const int32_t width = scaledPixels(unscaled.width, scale), height = scaledPixels(unscaled.height, scale);
    const std::string type = "PNG" + std::to_string(static_cast<int>(scale * 100 + 0.5f));
    uint32_t size = 0;
    if (const uint8_t* bytes = resourceID ? findResource(resourceID, type.c_str(), size) : nullptr)
        if (decodePng(bytes, size, kLargestSide, p.width, p.height, p.pixels) && p.width == width && p.height == height)
            return p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels[static_cast<size_t>(y) * width + x] =
                unscaled.pixels[static_cast<size_t>(y * unscaled.height / height) * unscaled.width +
                                x * unscaled.width / width];
    return p;
}

// The scaled resources, shared by every bitmap of the same id and scale (an editor holds each
// knob's strip in a bitmap of its own). An entry lives while some bitmap holds it; those of the
// scale asked for last also stay decoded after that, so that an editor opened again at the same
// scale (a host opens and closes editors all the time) finds them ready.
std::shared_ptr<const CBitmap::Pixels> sharedDrawnAt(int32_t resourceID, const CBitmap::Pixels& unscaled,
                                                     float scale) {
    static std::mutex lock;
    static std::map<std::pair<int32_t, float>, std::weak_ptr<const CBitmap::Pixels>> inUse;
    static std::map<int32_t, std::shared_ptr<const CBitmap::Pixels>> ofLastScale;  // by id
    static float lastScale = 0;
    const std::lock_guard<std::mutex> held(lock);
    if (scale != lastScale) {
        ofLastScale.clear();
        lastScale = scale;
    }
    std::weak_ptr<const CBitmap::Pixels>& entry = inUse[{resourceID, scale}];
    std::shared_ptr<const CBitmap::Pixels> pixels = entry.lock();
    if (!pixels) {
        pixels = std::make_shared<const CBitmap::Pixels>(drawnAt(resourceID, unscaled, scale));
        entry = pixels;
    }
    ofLastScale[resourceID] = pixels;
    return pixels;
}

}  // namespace

CBitmap::CBitmap(int32_t id) : resourceID(id) {
    uint32_t size = 0;
    if (const uint8_t* bytes = findResource(id, RT_BITMAP, size)) decode(bytes, size);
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

    image.pixels.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bytes + pixelsAt + rowBytes * (topDown ? y : h - 1 - y);
        uint32_t* out = image.pixels.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            out[x] = r << 16 | g << 8 | b;
        }
    }
    image.width = w;
    image.height = h;
}

const CBitmap::Pixels& CBitmap::pixelsAt(float scale) const {
    if (scale == 1.0f || !isLoaded()) return image;
    if (!scaled || scaledAt != scale) {
        scaled = resourceID ? sharedDrawnAt(resourceID, image, scale)
                            : std::make_shared<const Pixels>(drawnAt(0, image, scale));
        scaledAt = scale;
    }
    return *scaled;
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
