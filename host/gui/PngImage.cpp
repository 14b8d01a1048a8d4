/*
 * Turns a PNG held in memory into packed pixels. decodePng walks the chunks, checks the header and
 * joins the compressed data, inflates it in one call, has unfilter restore the rows in place, then
 * packs them. The output arguments are left untouched until every check has passed.
 */
#include "host/gui/PngImage.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kColourRgb = 2, kColourRgba = 6;

// PNG stores numbers high byte first: 0, 0, 1, 0 reads as 256.
uint32_t read32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The Paeth predictor of the PNG filters: whichever neighbour is nearest to left + up - corner.
int paeth(int left, int up, int corner) {
    // For left 10, up 20 and corner 12 the estimate is 18, at distances 8, 2 and 6, so up is
    // chosen. Ties prefer left, then up; another order would decode wrongly.
    const int estimate = left + up - corner;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
              toCorner = std::abs(estimate - corner);
    if (toLeft <= toUp && toLeft <= toCorner) return left;
    return toUp <= toCorner ? up : corner;
}

// Undoes each row's filter in place; rows are 1 filter byte then rowBytes bytes. One loop per
// filter type, as the bytes of a row all take the same one.
bool unfilter(std::vector<uint8_t>& raw, size_t rowBytes, int32_t rows, int channels) {
    // Filters work on bytes, so the left neighbour is the same channel one pixel back, c bytes
    // earlier.
    const size_t c = static_cast<size_t>(channels);
    const std::vector<uint8_t> zeros(rowBytes);  // above the first row
    const uint8_t* up = zeros.data();
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = raw.data() + y * (rowBytes + 1);
        uint8_t* p = row + 1;
        switch (row[0]) {
            case 0: break;
            case 1:
                for (size_t i = c; i < rowBytes; ++i) p[i] = static_cast<uint8_t>(p[i] + p[i - c]);
                break;
            case 2:
                for (size_t i = 0; i < rowBytes; ++i) p[i] = static_cast<uint8_t>(p[i] + up[i]);
                break;
            case 3:
                for (size_t i = 0; i < c; ++i) p[i] = static_cast<uint8_t>(p[i] + up[i] / 2);
                // The sum is taken as int before halving: 200 and 100 average to 150. Only the
                // final result wraps to a byte.
                for (size_t i = c; i < rowBytes; ++i) p[i] = static_cast<uint8_t>(p[i] + (p[i - c] + up[i]) / 2);
                break;
            case 4:
                for (size_t i = 0; i < c; ++i) p[i] = static_cast<uint8_t>(p[i] + paeth(0, up[i], 0));
                for (size_t i = c; i < rowBytes; ++i)
                    p[i] = static_cast<uint8_t>(p[i] + paeth(p[i - c], up[i], up[i - c]));
                break;
            default: return false;
        }
        // The next row builds on this one's restored bytes, so rows must go from top to bottom.
        up = p;
    }
    return true;
}

}  // namespace

bool decodePng(const uint8_t* bytes, size_t size, int32_t largestSide, int32_t& width, int32_t& height,
               std::vector<uint32_t>& pixels) {
    if (!bytes || size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return false;
    int32_t w = 0, h = 0;
    int channels = 0;
    std::vector<uint8_t> compressed;
    for (size_t at = sizeof kSignature; at + 12 <= size;) {
        const uint32_t length = read32(bytes + at);
        // 12 bytes cover the length, type and checksum around the data. The loop condition keeps
        // this subtraction from wrapping.
        if (length > size - at - 12) return false;
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = bytes + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13 || data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
            if (data[9] != kColourRgb && data[9] != kColourRgba) return false;
            // A value of 2^31 or more turns negative here and is refused below.
            w = static_cast<int32_t>(read32(data));
            h = static_cast<int32_t>(read32(data + 4));
            channels = data[9] == kColourRgb ? 3 : 4;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The image may be split over several IDAT chunks that form a single zlib stream.
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    // A file without a header chunk still has w at 0 and fails here, before anything is sized from
    // it.
    if (w <= 0 || h <= 0 || w > largestSide || h > largestSide || compressed.empty()) return false;

    const size_t rowBytes = static_cast<size_t>(w) * channels;
    // Each row has one extra byte for its filter type: 2 x 2 RGB needs (6 + 1) * 2 = 14.
    std::vector<uint8_t> raw((rowBytes + 1) * h);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
        rawSize != raw.size() || !unfilter(raw, rowBytes, h, channels))
        return false;

    pixels.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = raw.data() + y * (rowBytes + 1) + 1;
        for (int32_t x = 0; x < w; ++x, p += channels)
            pixels[static_cast<size_t>(y) * w + x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    width = w;
    height = h;
    return true;
}
