// The toolkit's bitmaps and drawing calls on an offscreen frame.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/Param.h"
#include "host/gui/vstgui.h"
#include "host/platform/win32.h"

namespace {

// Appends the low `bytes` bytes of v, least significant first.
void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    // The multiplication binds before the shift, so byte i holds bits 8i to 8i + 7: put(b, 54, 4)
    // appends 54, 0, 0, 0. A negative number passed as v wraps to its two's complement, which is
    // how a height of -2 becomes FE FF FF FF. More than 4 bytes would shift a 32-bit value too
    // far.
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> 8 * i));
}

// A whole .bmp file, 24 bits, of the 0xRRGGBB pixels given top row first.
std::vector<uint8_t> bmpFile(int32_t width, int32_t height, const std::vector<uint32_t>& pixels, bool topDown = false) {
    // Rows in a .bmp are padded to a multiple of 4 bytes: 3 pixels take 9 bytes, rounded up to 12.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> b = {'B', 'M'};
    put(b, 54 + rowBytes * height, 4);  // file size
    put(b, 0, 4);                       // reserved
    put(b, 54, 4);                      // pixels from the start
    put(b, 40, 4);                      // info header: its size
    put(b, width, 4);
    // A negative height is the format's mark for rows stored top first; the decoder must still
    // report a positive height.
    put(b, topDown ? -height : height, 4);
    put(b, 1, 2);                              // planes
    put(b, 24, 2);                             // bits per pixel
    // These 24 bytes complete the 40-byte info header, so the pixels start at 14 + 40 = 54 as
    // declared above.
    for (int i = 0; i < 6; ++i) put(b, 0, 4);  // uncompressed; sizes, resolution, colours: none
    for (int32_t row = 0; row < height; ++row) {
        // The picture is given top row first, but an ordinary .bmp stores the bottom row first:
        // with height 2, file row 0 takes picture row 1.
        const int32_t y = topDown ? row : height - 1 - row;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            // The file holds blue, green, red, so the low byte of 0xRRGGBB goes first.
            b.insert(b.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
        // Fills the row up to rowBytes with zeros; for width 3 that is 12 - 9 = 3 bytes.
        b.resize(b.size() + rowBytes - width * 3);
    }
    return b;
}

// The same image as a Windows bitmap resource holds it: without the file header.
std::vector<uint8_t> bareImage(const std::vector<uint8_t>& file) { return {file.begin() + 14, file.end()}; }

// Returns a copy, row by row from the top, so the result stays usable after the bitmap is given up
// with forget().
std::vector<uint32_t> pixelsOf(const CBitmap& bitmap) {
    const uint32_t* p = bitmap.getPixels();
    return {p, p + bitmap.getWidth() * bitmap.getHeight()};
}

// A 3 x 2 picture whose pixels all differ, so swapped rows or columns show. In the first five the
// three channels differ too, so a wrong byte order shows as well. The last is white, which the
// transparent drawing test needs.
const std::vector<uint32_t> kSix = {0x102030, 0x405060, 0x708090, 0xa0b0c0, 0xd0e0f0, 0xffffff};

TEST(Bitmap, DecodesAWholeFileAndABareResourceAlike) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each entry encodes the same picture, with or without the 14-byte file header and in either
    // row order, so one set of expectations serves them all.
    const Case cases[] = {
        {"whole file", bmpFile(3, 2, kSix)},
        {"bare image", bareImage(bmpFile(3, 2, kSix))},
        {"top-down rows", bmpFile(3, 2, kSix, true)},
        {"bare top-down", bareImage(bmpFile(3, 2, kSix, true))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bitmap = new CBitmap(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(bitmap->getWidth(), 3);
        EXPECT_EQ(bitmap->getHeight(), 2);
        EXPECT_EQ(pixelsOf(*bitmap), kSix);
        bitmap->forget();
    }
    // The embedded toggle (a whole file on Linux, the bare image in a Windows resource) decodes
    // to the committed file's pixels, whole and bare.
    std::ifstream in(TOGGLE_BMP, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Stops here if the file could not be read, since size() - 14 below would wrap round to a huge
    // length.
    ASSERT_GT(file.size(), 14u);
    auto* loaded = new CBitmap(kToggleBitmap);
    auto* whole = new CBitmap(file.data(), static_cast<uint32_t>(file.size()));
    auto* bare = new CBitmap(file.data() + 14, static_cast<uint32_t>(file.size() - 14));
    EXPECT_EQ(loaded->getWidth(), 10);
    EXPECT_EQ(loaded->getHeight(), 20);
    EXPECT_EQ(pixelsOf(*whole), pixelsOf(*loaded));
    EXPECT_EQ(pixelsOf(*bare), pixelsOf(*loaded));
    loaded->forget();
    whole->forget();
    bare->forget();
}

TEST(Bitmap, BrokenBytesGiveAnEmptyBitmap) {
    // 78 bytes: 54 of headers and two rows of 12. The cases below each spoil one thing in it.
    const std::vector<uint8_t> good = bmpFile(3, 2, kSix);
    // Overwrites bytes in a copy of the good file without changing its length. Offsets count from
    // the start of the whole file: 10 is the pixel position, 14 the info header's size, 18 the
    // width, 22 the height, 28 the bits per pixel, 30 the compression and 46 the number of
    // colours.
    auto changed = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + at);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Numbers are least significant byte first: {0, 1, 0, 0} puts the pixels at 256 in a file of
    // 78 bytes, and {0, 0, 0, 1} is 16777216. The cut file lacks just one padding byte and must
    // still be refused. The last two cases are bare because such an image has no pixel position
    // field, so the pixels must be found from the header size and the colour table.
    const Case cases[] = {
        {"nothing", {}},
        {"headers only", {good.begin(), good.begin() + 54}},
        {"last row cut", {good.begin(), good.end() - 1}},
        {"8 bits per pixel", changed(28, {8, 0})},
        {"compressed", changed(30, {1, 0, 0, 0})},
        {"zero width", changed(18, {0, 0, 0, 0})},
        {"absurd height", changed(22, {0, 0, 0, 1})},
        {"pixels beyond the end", changed(10, {0, 1, 0, 0})},
        {"info header too short", changed(14, {12, 0, 0, 0})},
        {"bare, header size beyond the end", bareImage(changed(14, {0, 0, 0, 1}))},
        {"bare, huge colour table", bareImage(changed(46, {0, 0, 1, 0}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bitmap = new CBitmap(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_FALSE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), 0);
        EXPECT_EQ(bitmap->getHeight(), 0);
        bitmap->forget();
    }
    // An id with no bitmap behind it must give the same empty object, not a failure in the
    // constructor.
    auto* missing = new CBitmap(999);
    EXPECT_FALSE(missing->isLoaded());
    missing->forget();
}

// A 40 x 30 frame filled with blue before each test. GoogleTest builds a new fixture per test, so
// neither pixels nor a clip carry over. The tests compare against 0x0000ff for the ground and
// 0xff0000 for the ink, because pixel() gives 0xRRGGBB.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override { context.fillRect(CRect(0, 0, 40, 30), kGround); }
    // The pixels set to colour, as a picture: '#' set, '.' not, rows top to bottom.
    std::vector<std::string> picture(const CRect& area, uint32_t colour) const {
        std::vector<std::string> rows;
        // Right and bottom are exclusive, so an area of 23 x 5 gives 5 strings of 23 characters.
        for (int32_t y = area.top; y < area.bottom; ++y) {
            rows.emplace_back();
            for (int32_t x = area.left; x < area.right; ++x) rows.back() += frame.pixel(x, y) == colour ? '#' : '.';
        }
        return rows;
    }

    static constexpr CColor kGround{0, 0, 255, 255};
    static constexpr CColor kInk{255, 0, 0, 255};
    // Must stay declared before context, which is built from its address and has to be destroyed
    // first.
    CFrame frame{CRect(0, 0, 40, 30), nullptr, nullptr};
    CDrawContext context{&frame};
};

TEST_F(Drawing, RectanglesAndLinesCoverWholePixels) {
    // Rectangles leave out their right and bottom edges: this one covers columns 1 and 2, rows 1
    // to 3. The outline after it has its far sides at column 8 and row 3.
    context.fillRect(CRect(1, 1, 3, 4), kInk);
    context.frameRect(CRect(5, 0, 9, 4), kInk);
    // Lines, unlike rectangles, include both end points: rows 0 to 3 are set, four pixels.
    context.drawLine(CPoint(11, 0), CPoint(11, 3), kInk);
    context.drawLine(CPoint(13, 3), CPoint(16, 3), kInk);
    context.drawLine(CPoint(18, 0), CPoint(21, 3), kInk);
    EXPECT_EQ(picture(CRect(0, 0, 23, 5), 0xff0000), (std::vector<std::string>{
                                                         ".....####..#......#....",
                                                         ".##..#..#..#.......#...",
                                                         ".##..#..#..#........#..",
                                                         ".##..####..#.####....#.",
                                                         ".......................",
                                                     }));
}

TEST_F(Drawing, ClipKeepsDrawingInside) {
    // Leaves columns 2 to 4 of rows 1 and 2. The larger fill is cut down to that and the line on
    // row 4 vanishes.
    context.setClipRect(CRect(2, 1, 5, 3));
    context.fillRect(CRect(0, 0, 8, 5), kInk);
    context.drawLine(CPoint(0, 4), CPoint(7, 4), kInk);
    // Clipped to where two rectangles overlap, and they do not: nothing is drawn.
    context.setClipRect(CRect(0, 0, 8, 5).intersection(CRect(8, 5, 10, 10)));
    context.fillRect(CRect(0, 0, 40, 30), kInk);
    // These two lie apart, so taking the larger left (2) and the smaller right (1) gives an
    // inside-out rectangle. It must count as empty just like the pair above, which only touch at a
    // corner.
    context.setClipRect(CRect(2, 3, 3, 5).intersection(CRect(0, 3, 1, 5)));
    context.fillRect(CRect(0, 0, 40, 30), kInk);
    // A new clip replaces the old one instead of narrowing it; otherwise the line at column 6
    // would stay hidden by the empty clip.
    context.setClipRect(CRect(0, 0, 40, 30));
    context.drawLine(CPoint(6, 0), CPoint(6, 4), kInk);
    EXPECT_EQ(picture(CRect(0, 0, 8, 5), 0xff0000), (std::vector<std::string>{
                                                        "......#.",
                                                        "..###.#.",
                                                        "..###.#.",
                                                        "......#.",
                                                        "......#.",
                                                    }));
}

TEST_F(Drawing, BitmapBeyondItsEdgeLeavesTheRestAlone) {
    const std::vector<uint8_t> file = bmpFile(3, 2, kSix);
    auto* bitmap = new CBitmap(file.data(), static_cast<uint32_t>(file.size()));
    // From (1, 0): two columns and two rows of the bitmap into a 4 x 3 rectangle at (10, 10).
    bitmap->draw(&context, CRect(10, 10, 14, 13), CPoint(1, 0));
    // Bitmap column 1 lands on frame column 10, so the four pixels are entries 1, 2, 4 and 5 of
    // kSix. The last is white, which draw() copies like any other colour.
    EXPECT_EQ(frame.pixel(10, 10), 0x405060u);
    EXPECT_EQ(frame.pixel(11, 10), 0x708090u);
    EXPECT_EQ(frame.pixel(10, 11), 0xd0e0f0u);
    EXPECT_EQ(frame.pixel(11, 11), 0xffffffu);
    // The first three points are inside the target rectangle but past the bitmap's edge; the last
    // two lie just outside the rectangle.
    for (const CPoint& p : {CPoint(12, 10), CPoint(13, 11), CPoint(10, 12), CPoint(9, 10), CPoint(10, 9)})
        EXPECT_EQ(frame.pixel(p.h, p.v), 0x0000ffu) << p.h << "," << p.v;
    // Transparently, white is left out.
    bitmap->drawTransparent(&context, CRect(20, 20, 23, 22));
    EXPECT_EQ(frame.pixel(20, 20), 0x102030u);
    EXPECT_EQ(frame.pixel(21, 21), 0xd0e0f0u);
    // The bitmap's white corner falls here, and the ground must show through.
    EXPECT_EQ(frame.pixel(22, 21), 0x0000ffu);
    bitmap->forget();
}

TEST_F(Drawing, TextIsDrawnInsideItsRectangleAndTheClip) {
    // Counts pixels that differ from the ground rather than pixels that are white, so blended
    // edges of the glyphs count too.
    auto inked = [&](const CRect& area) {
        int count = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x) count += frame.pixel(x, y) != 0x0000ffu;
        return count;
    };
    context.setFontColor(kWhiteCColor);
    context.drawString("88", CRect(2, 2, 38, 28));
    EXPECT_GT(inked(CRect(2, 2, 38, 28)), 20) << "the text shows";
    // Equal counts for the whole frame and for the rectangle mean that no pixel outside it was
    // touched.
    EXPECT_EQ(inked(CRect(0, 0, 40, 30)), inked(CRect(2, 2, 38, 28))) << "and stays inside its rectangle";

    // Wipes the first text; what it left beyond column 20 would fail the clip check.
    context.fillRect(CRect(0, 0, 40, 30), kGround);
    context.setClipRect(CRect(0, 0, 20, 30));
    context.drawString("88", CRect(2, 2, 38, 28));
    EXPECT_GT(inked(CRect(0, 0, 20, 30)), 10);
    EXPECT_EQ(inked(CRect(20, 0, 40, 30)), 0) << "nothing beyond the clip";
}

TEST(Scale, RequestsRoundToTheNearestStepWithin1To4) {
    struct Case {
        float requested, step;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The values sit close to the midpoints between steps: 1.125 parts 1 from 1.25, so 1.12 goes
    // down and 1.13 goes up; 2.75 parts 2.5 from 3, so 2.74 stays at 2.5. NaN compares false with
    // everything, so it needs its own way to 1.
    for (const Case& c : {Case{1, 1}, Case{1.12f, 1}, Case{1.13f, 1.25f}, Case{1.5f, 1.5f}, Case{2.2f, 2},
                          Case{2.3f, 2.5f}, Case{2.74f, 2.5f}, Case{3.4f, 3}, Case{3.6f, 4}, Case{4, 4},
                          Case{0.5f, 1}, Case{-2, 1}, Case{0, 1}, Case{9, 4}, Case{inf, 4}, Case{-inf, 1}, Case{nan, 1}})
        EXPECT_EQ(nearestScaleStep(c.requested), c.step) << c.requested;
    struct Text {
        const char* text;
        float scale;  // 0: not a scale
    };
    // The whole text must be a positive, finite number: "2x" is refused although it starts with
    // one. 0.5 is passed on as it is, because bringing a scale into range is left to
    // nearestScaleStep.
    for (const Text& t : {Text{"2", 2}, Text{"1.5", 1.5f}, Text{"0.5", 0.5f}, Text{"", 0}, Text{nullptr, 0},
                          Text{"two", 0}, Text{"2x", 0}, Text{"-1", 0}, Text{"0", 0}, Text{"nan", 0}, Text{"inf", 0}})
        EXPECT_EQ(scaleFromText(t.text), t.scale) << (t.text ? t.text : "(null)");
}

// At 2x every unit is two device pixels: rectangles, the clip and input; bitmaps come from the
// module's own drawing at that scale, not from enlarged 1x pixels.
TEST(Scale, AFrameAt2xDrawsEveryUnitAsTwoByTwoPixels) {
    CFrame frame(CRect(0, 0, 40, 30), nullptr, nullptr, 2.0f);
    ASSERT_TRUE(frame.isValid());
    CRect size;
    frame.getSize(&size);
    EXPECT_EQ(size, CRect(0, 0, 40, 30)) << "the frame's size stays in units";
    EXPECT_EQ(frame.pixel(79, 59), 0u);
    // Device pixels divide by the scale and round down: 79 / 2 gives 39, and 3 / 2 gives 1.
    EXPECT_EQ(frame.toUnits(CPoint(79, 59)), CPoint(39, 29));
    EXPECT_EQ(frame.toUnits(CPoint(2, 3)), CPoint(1, 1));
    {
        CDrawContext context(&frame);
        context.fillRect(CRect(0, 0, 40, 30), CColor{0, 0, 255, 255});
        // In device pixels the clip starts at (2, 2) and ends before column 6. The red fill
        // reaches down to row 3, so red remains only in columns 2 to 5 of rows 2 and 3.
        context.setClipRect(CRect(1, 1, 3, 40));
        context.fillRect(CRect(0, 0, 40, 2), CColor{255, 0, 0, 255});
    }
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(frame.pixel(x, y), x >= 2 && x < 6 && y >= 2 && y < 4 ? 0xff0000u : 0x0000ffu) << x << "," << y;
    EXPECT_EQ(frame.pixel(79, 59), 0x0000ffu) << "the image is 80 x 60";

    auto* knob = new CBitmap(kRedKnobBitmap);
    ASSERT_TRUE(knob->isLoaded());
    const CBitmap::Pixels& drawn = knob->pixelsAt(2.0f);
    ASSERT_EQ(drawn.width, 1000);
    ASSERT_EQ(drawn.height, 40);
    // Compares each 2x pixel with the 1x pixel that plain doubling would put there. Doubling alone
    // would give 0 differences among the 40000 pixels.
    int differFromEnlarged = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 1000; ++x)
            differFromEnlarged += drawn.pixels[y * 1000 + x] != knob->getPixels()[(y / 2) * 500 + x / 2];
    EXPECT_GT(differFromEnlarged, 5000) << "a native render at 2x: the discs' edges are drawn anew";
    // Compares addresses, not contents: a second request must return the same stored picture
    // instead of drawing it again.
    EXPECT_EQ(&knob->pixelsAt(2.0f), &drawn) << "kept";
    auto* another = new CBitmap(kRedKnobBitmap);
    EXPECT_EQ(&another->pixelsAt(2.0f), &drawn) << "shared by every bitmap of the resource";
    another->forget();
    knob->forget();
    auto* toggle = new CBitmap(kToggleBitmap);
    const CBitmap::Pixels& atOddStep = toggle->pixelsAt(1.25f);
    EXPECT_EQ(atOddStep.width, 13);  // round(10 x 1.25)
    EXPECT_EQ(atOddStep.height, 25);
    toggle->forget();

    // A bitmap made from bytes has no drawing at 2x: its pixels are enlarged.
    const std::vector<uint8_t> file = bmpFile(3, 2, kSix);
    auto* bytes = new CBitmap(file.data(), static_cast<uint32_t>(file.size()));
    const CBitmap::Pixels& enlarged = bytes->pixelsAt(2.0f);
    ASSERT_EQ(enlarged.width, 6);
    ASSERT_EQ(enlarged.height, 4);
    // Each source pixel becomes a 2 x 2 block, so enlarged (3, 1) comes from source (1, 0), entry
    // 1, and enlarged (5, 3) from source (2, 1), entry 5.
    EXPECT_EQ(enlarged.pixels[0], kSix[0]);
    EXPECT_EQ(enlarged.pixels[1 * 6 + 3], kSix[1]);
    EXPECT_EQ(enlarged.pixels[3 * 6 + 5], kSix[5]);
    bytes->forget();
}

}  // namespace
