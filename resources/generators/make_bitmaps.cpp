// Draws the editor's artwork with cairo: make_bitmaps OUTDIR writes it at 1x as 24-bit BMP files
// (OUTDIR/<id>.bmp) and at each larger scale the editor offers as PNG files
// (OUTDIR/<percent>/<id>.png), every one a native render at that size, not an enlargement.
// The panel layout mirrors the parameter table's positions (the knobs' scale dots come from the
// table itself); the pixel colour (255, 255, 255) is transparent wherever a bitmap is drawn
// transparently, so no drawn pixel ever uses it.
#include <cairo.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/SynthPlugin.h"

namespace {

// Channels run from 0 to 1, as cairo takes them. There is no alpha here; setColour takes it
// separately.
struct Rgb {
    double r, g, b;
};
// Unpacks 0xRRGGBB and ignores the bits above it. For example 0x3f80d8 gives 63/255, 128/255 and
// 216/255, about 0.247, 0.502 and 0.847.
constexpr Rgb hex(uint32_t c) {
    return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0};
}

// Palette: a dark panel with one accent colour per section.
constexpr Rgb kPanel = hex(0x1c1e22);     // behind the sections
// Also the `under` colour of every image except the background, so the soft edges of knobs and
// strips blend into the section they lie on. A new value here changes those edges too, so all the
// bitmaps must be generated again together.
constexpr Rgb kBox = hex(0x2d3035);       // section fill; every knob sits on it
constexpr Rgb kBoxEdge = hex(0x4a4e56);   // section outline
constexpr Rgb kLabel = hex(0xe4e4e4);     // printed control labels
constexpr Rgb kTitleText = hex(0x101114); // text on the accent strips
// Shared by the popup track's ticks and the marks beside the filter type switch.
constexpr Rgb kScale = hex(0x8c9099);     // knob scale dots
// The five accents colour both the title strips and the knob strips made in main, so a knob
// matches its section only while both name the same constant.
constexpr Rgb kRed = hex(0xd0473c);
constexpr Rgb kPurple = hex(0x9358c6);
constexpr Rgb kBlue = hex(0x3f80d8);
constexpr Rgb kSteel = hex(0x5f8ab0);
constexpr Rgb kGreen = hex(0x45aa64);

constexpr double kPi = 3.14159265358979323846;

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// t = 0 gives a and t = 1 gives b. t is not clamped, so it has to stay within 0..1 for the result
// to be a valid colour.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Fixed font rendering, so the files come out the same on every machine with the same fonts.
void setFont(cairo_t* cr, double size, bool bold) {
    // The family is looked up by name on the machine that runs this. If it is missing, another
    // font is substituted and the text widths, and so the files, change.
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Rounds glyph advances to whole pixels, which centredText relies on when it measures a
    // string.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    // The context has taken its own copy of the options, so they can be freed here.
    cairo_font_options_destroy(options);
}

// Text centred horizontally on cx with its baseline at y.
void centredText(cairo_t* cr, const char* text, double cx, double y) {
    // Measures with the font that is current, so setFont must come before the call, and setColour
    // too, since the text takes the current source.
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // Centres by the advance, not by the inked width, and rounds so that text starts on a whole
    // pixel. An advance of 17 centred on 20 would start at 11.5 and is moved to 12.
    cairo_move_to(cr, std::round(cx - e.x_advance / 2), y);
    cairo_show_text(cr, text);
}

// Only adds the outline to the path; the caller fills or strokes it. Cairo joins the four corner
// arcs with straight lines, which become the sides. r must not exceed half of w or h, or the arcs
// overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Drops the current point. Without this, cairo would draw a line from wherever the last path
    // or text ended to the first corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// An ARGB surface turned into BMP pixels: fully transparent pixels become the transparent
// colour, all others are laid over `under` and kept off pure white.
struct Image {
    int width, height;
    std::vector<uint8_t> rgb;  // top-down rows, 3 bytes per pixel
};

// Reads the surface's pixels directly, so the surface must be an ARGB32 image and still alive.
// `under` only shows where a pixel is partly covered, as on antialiased edges.
Image flatten(cairo_surface_t* surface, Rgb under) {
    // Cairo may hold back drawing; the pixel memory is only sure to be up to date after a flush.
    cairo_surface_flush(surface);
    Image image{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        // Rows are stride bytes apart, which need not be width * 4. Reading whole 32-bit words
        // makes the shifts below right on either byte order, since cairo stores ARGB32 in native
        // order.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];  // premultiplied ARGB
            const int a = p >> 24;
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            // Only alpha 0 becomes the transparent colour. A pixel with the faintest coverage is
            // blended and ends up opaque, as the BMP has no alpha to keep it in.
            if (a == 0) {
                out[0] = out[1] = out[2] = 255;
                continue;
            }
            const double keep = 1.0 - a / 255.0;
            const double channel[3] = {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0};
            const double base[3] = {under.r, under.g, under.b};
            int v[3];
            // The channels are already multiplied by alpha, so only the base is weighted.
            // Half-covered white (alpha 128) over kBox's red of 45 gives 128 + 45 * 127/255 =
            // 150.4, stored as 150.
            for (int i = 0; i < 3; ++i) v[i] = static_cast<int>(std::lround((channel[i] + base[i] * keep) * 255.0));
            // A drawn pure white would be taken for the transparent colour and leave a hole, so it
            // becomes (255, 255, 254), a difference too small to see.
            if (v[0] >= 255 && v[1] >= 255 && v[2] >= 255) v[2] = 254;
            for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(v[i] > 255 ? 255 : v[i]);
        }
    }
    return image;
}

// BMP fields are little-endian: 0x1234 is stored as 34 12. Bits above the low 16 are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 255);
    b.push_back((v >> 8) & 255);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// Builds the whole file in memory, 54 bytes of headers and then the pixels, and writes it in one
// go. False if the file cannot be opened, written in full or closed.
bool writeBmp(const std::string& path, const Image& image) {
    // Each BMP row is padded to a multiple of 4 bytes. A width of 10 gives 30 + 3 = 33, rounded
    // down to 32, so two padding bytes; a width of 500 gives 1500 and needs none.
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * image.height;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    // The size of the whole file: a 10 x 20 image has 32 * 20 = 640 pixel bytes, so 694.
    put32(b, 54 + pixelBytes);
    put32(b, 0);
    // Where the pixels start: a 14-byte file header plus the 40-byte info header, whose own size
    // comes next.
    put32(b, 54);
    put32(b, 40);
    put32(b, image.width);
    put32(b, image.height);  // positive: rows bottom-up
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);  // no compression
    put32(b, pixelBytes);
    // The unit is pixels per metre: 72 / 0.0254 is about 2835.
    put32(b, 2835);  // 72 dpi
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    // Image rows are top-down, the file's are bottom-up, so the last row goes out first.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            // BMP stores blue first.
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
        }
        for (uint32_t pad = image.width * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Writes the image as an 8-bit RGB PNG file.
bool writePng(const std::string& path, const Image& image) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// The scale the artwork is drawn at: 1 unit of the panel is gScale device pixels. A bitmap of
// w x h units becomes round(w s) x round(h s) pixels, and a unit position u lies at the pixel
// round(u s), as the editor places things.
double gScale = 1;
int pixels(double units) { return static_cast<int>(std::lround(units * gScale)); }

// Draws in units with the origin at the unit point (x, y), moved to its whole pixel: the cells of
// a strip start on whole pixels, where the editor cuts them out.
void placeAt(cairo_t* cr, double x, double y) {
    cairo_identity_matrix(cr);
    cairo_translate(cr, pixels(x), pixels(y));
    cairo_scale(cr, gScale, gScale);
}

// Runs draw, in units, on a fresh transparent surface of width x height units and flattens it
// over `under`.
template <typename Draw>
Image render(int width, int height, Rgb under, Draw draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(width), pixels(height));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, gScale, gScale);
    draw(cr);
    cairo_destroy(cr);
    Image image = flatten(surface, under);
    cairo_surface_destroy(surface);
    return image;
}

// ------------------------------------------------------------------------------------------
// Knob strips: 25 frames of 20 x 20, pointer from -135 to +135 degrees.
constexpr int kKnobFrames = 25;
// In degrees, centred on straight up. drawPanel spreads the scale dots over the same sweep, so the
// pointer's end positions meet the outer dots.
constexpr double kSweep = 270.0;

// cx, cy is the middle of a 20 x 20 frame and degrees runs clockwise from straight up. The dark
// rim's radius of 9.6 leaves 0.4 pixel to the frame's edge, so nothing spills into the
// neighbouring frame.
void drawKnob(cairo_t* cr, double cx, double cy, Rgb colour, double degrees) {
    cairo_arc(cr, cx, cy, 9.6, 0, 2 * kPi);
    setColour(cr, hex(0x0e0f11));
    cairo_fill(cr);
    // The inner circle is shifted up and to the left, so the cap looks lit from there.
    cairo_pattern_t* shade = cairo_pattern_create_radial(cx - 2.5, cy - 3, 1, cx, cy, 8.4);
    const Rgb light = mix(colour, hex(0xffffff), 0.35), dark = mix(colour, hex(0x000000), 0.35);
    cairo_pattern_add_color_stop_rgb(shade, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, dark.r, dark.g, dark.b);
    cairo_arc(cr, cx, cy, 8.2, 0, 2 * kPi);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this only gives up ours.
    cairo_pattern_destroy(shade);
    const double a = degrees * kPi / 180.0;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.0);
    setColour(cr, hex(0xf4f4f2));
    // y grows downwards, hence sine for x and minus cosine for y. At -135 degrees with the centre
    // at 10, 10 the tip is at about 4.8, 15.2, the lower left.
    cairo_move_to(cr, cx + std::sin(a) * 2.0, cy - std::cos(a) * 2.0);
    cairo_line_to(cr, cx + std::sin(a) * 7.4, cy - std::cos(a) * 7.4);
    cairo_stroke(cr);
}

Image knobStrip(Rgb colour) {
    return render(kKnobFrames * 20, 20, kBox, [&](cairo_t* cr) {
        for (int k = 0; k < kKnobFrames; ++k) {
            placeAt(cr, k * 20, 0);
            drawKnob(cr, 10, 10, colour, -kSweep / 2 + kSweep * k / (kKnobFrames - 1));
        }
    });
}

// ------------------------------------------------------------------------------------------
// Waveform strips: 25-pixel cells, each with a 20 x 20 display tile 5 pixels in.
enum class Wave { Random, Sine, Triangle, Square, Ramp, Saw };

double waveAt(Wave w, double t) {  // t in 0..1, result in -1..1
    switch (w) {
        case Wave::Sine: return std::sin(2 * kPi * t);
        // One cycle in three straight pieces that meet: 0 at the start, 1 at t = 0.25, -1 at 0.75
        // and back to 0 at 1.
        case Wave::Triangle: return t < 0.25 ? 4 * t : t < 0.75 ? 2 - 4 * t : 4 * t - 4;
        case Wave::Ramp: return 2 * t - 1;
        case Wave::Saw: return 1 - 2 * t;
        default: return 0;
    }
}

// x, y is the tile's top left corner. Each branch below only builds a path; the one stroke at the
// end draws it with the width, join and ink set before the branches.
void drawWaveIcon(cairo_t* cr, double x, double y, Wave w, Rgb ink) {
    // The half-pixel inset centres the 1-pixel outline on pixel middles, so it fills whole pixels
    // instead of blurring over two.
    roundedRect(cr, x + 0.5, y + 0.5, 19, 19, 2.5);
    setColour(cr, hex(0x101419));
    cairo_fill_preserve(cr);
    setColour(cr, hex(0x3a4049));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double left = x + 3.5, right = x + 16.5, mid = y + 10, amp = 5;
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, ink);
    if (w == Wave::Random) {
        // Fixed levels, not random ones, so that every run draws the same picture.
        const double level[] = {0.3, -0.7, 0.8, -0.2, 0.5};
        for (int i = 0; i < 5; ++i) {
            const double x0 = left + (right - left) * i / 5, x1 = left + (right - left) * (i + 1) / 5;
            const double v = mid - level[i] * amp;
            // Joining each step to the end of the one before draws the vertical edges between
            // levels.
            if (i == 0) cairo_move_to(cr, x0, v);
            else cairo_line_to(cr, x0, v);
            cairo_line_to(cr, x1, v);
        }
    } else if (w == Wave::Square) {
        cairo_move_to(cr, left, mid + amp);
        cairo_line_to(cr, left, mid - amp);
        cairo_line_to(cr, (left + right) / 2, mid - amp);
        cairo_line_to(cr, (left + right) / 2, mid + amp);
        cairo_line_to(cr, right, mid + amp);
        cairo_line_to(cr, right, mid - amp);
    } else if (w == Wave::Ramp || w == Wave::Saw) {
        // The slope ends at start mirrored about mid, then drops or rises back to start. With mid
        // at 15 a ramp goes from 20 up to 10 and back to 20; a saw does the reverse.
        const double start = w == Wave::Ramp ? mid + amp : mid - amp;
        cairo_move_to(cr, left, start);
        cairo_line_to(cr, right, 2 * mid - start);
        cairo_line_to(cr, right, start);
    } else {
        // 26 segments over 13 pixels, half a pixel each, fine enough for the sine to look curved.
        for (int i = 0; i <= 26; ++i) {
            const double t = i / 26.0;
            const double px = left + (right - left) * t, py = mid - waveAt(w, t) * amp;
            if (i == 0) cairo_move_to(cr, px, py);
            else cairo_line_to(cr, px, py);
        }
    }
    cairo_stroke(cr);
}

Image waveStrip(const std::vector<Wave>& waves, Rgb ink) {
    const int width = static_cast<int>(waves.size()) * 25 + 5;
    return render(width, 30, kBox, [&](cairo_t* cr) {
        roundedRect(cr, 0.5, 0.5, width - 1, 29, 3);
        setColour(cr, hex(0x22252a));
        cairo_fill_preserve(cr);
        setColour(cr, kBoxEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (size_t k = 0; k < waves.size(); ++k) {
            placeAt(cr, k * 25.0 + 5, 5);
            drawWaveIcon(cr, 0, 0, waves[k], ink);
        }
    });
}

// ------------------------------------------------------------------------------------------
// Small parts.
Image readoutGround() {
    return render(40, 20, kBox, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 40, 20);
        setColour(cr, hex(0x2a2c30));
        cairo_fill(cr);
        // The outline covers whole pixels from 1 to 39 across. It is stroked after the fill so
        // that it hides the fill's half-covered edge.
        cairo_rectangle(cr, 1.5, 1.5, 37, 17);
        setColour(cr, hex(0xe8e3c4));
        cairo_fill_preserve(cr);
        setColour(cr, hex(0x8b8770));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
}

Image toggle() {
    return render(10, 20, kBox, [](cairo_t* cr) {
        const Rgb faces[2] = {hex(0x8d9097), hex(0xf3c623)};
        // Two 10 x 10 faces, grey above yellow. The dark square under each fills its half
        // completely, so no pixel comes out transparent.
        for (int half = 0; half < 2; ++half) {
            const double y = half * 10;
            cairo_rectangle(cr, 0, y, 10, 10);
            setColour(cr, hex(0x0e0f11));
            cairo_fill(cr);
            cairo_rectangle(cr, 1, y + 1, 8, 8);
            setColour(cr, faces[half]);
            cairo_fill(cr);
            cairo_rectangle(cr, 2, y + 2, 4, 2);
            setColour(cr, mix(faces[half], hex(0xffffff), 0.45));
            cairo_fill(cr);
        }
    });
}

Image stepTrack() {
    return render(10, 30, kBox, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 10, 30);
        setColour(cr, hex(0x15171a));
        cairo_fill(cr);
        cairo_rectangle(cr, 0.5, 0.5, 9, 29);
        setColour(cr, kBoxEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, 4, 3, 2, 24);
        setColour(cr, hex(0x050506));
        cairo_fill(cr);
    });
}

// vertical picks the direction of both the shading and the grip line: shaded top to bottom with a
// line across, or shaded left to right with a line down.
Image capHandle(int width, int height, bool vertical) {
    return render(width, height, kBox, [&](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, width, height);
        setColour(cr, hex(0x0e0f11));
        cairo_fill(cr);
        cairo_pattern_t* shade = vertical ? cairo_pattern_create_linear(0, 0, 0, height)
                                          : cairo_pattern_create_linear(0, 0, width, 0);
        cairo_pattern_add_color_stop_rgb(shade, 0, 0.90, 0.91, 0.92);
        cairo_pattern_add_color_stop_rgb(shade, 1, 0.62, 0.64, 0.67);
        cairo_rectangle(cr, 1, 1, width - 2, height - 2);
        cairo_set_source(cr, shade);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
        setColour(cr, hex(0x1a1b1e));
        // The integer division is meant: a height of 7 gives row 3, the exact middle of rows 0 to
        // 6.
        if (vertical) cairo_rectangle(cr, 1, height / 2, width - 2, 1);
        else cairo_rectangle(cr, width / 2, 2, 1, height - 4);
        cairo_fill(cr);
    });
}

Image popupTrack() {
    return render(150, 20, kBox, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 150, 20);
        setColour(cr, hex(0x202327));
        cairo_fill(cr);
        cairo_rectangle(cr, 0.5, 0.5, 149, 19);
        setColour(cr, kBoxEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, 5, 9, 140, 2);
        setColour(cr, hex(0x050506));
        cairo_fill(cr);
        setColour(cr, kScale);
        for (int i = 0; i <= 10; ++i) {
            // 139, not the slot's 140, because a tick is itself 1 pixel wide: the ticks run from x
            // = 5 to x = 144, the slot's first and last pixels. The middle one falls on 74.5 and
            // is rounded to 75.
            const double x = std::round(5 + 139.0 * i / 10);
            // The end and middle ticks are longer, but all of them end at y = 7, two pixels above
            // the slot.
            cairo_rectangle(cr, x, i % 5 == 0 ? 3 : 5, 1, i % 5 == 0 ? 4 : 2);
            cairo_fill(cr);
        }
    });
}

Image selectorHandle() {
    // An orange square frame; its inside stays transparent.
    return render(30, 30, kBox, [](cairo_t* cr) {
        // Smoothing is off so that the edges stay hard and no inner pixel gets the partial alpha
        // that would make it opaque.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        setColour(cr, hex(0xff8a1c));
        cairo_rectangle(cr, 0, 0, 30, 30);
        cairo_rectangle(cr, 2, 2, 26, 26);
        // Both rectangles run in the same direction, so cairo's default winding rule would fill
        // the inner one as well. Even-odd leaves it as a hole and the frame 2 pixels wide.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    });
}

// ------------------------------------------------------------------------------------------
// The panel: sections, accent strips, scale dots around each knob and every label.
struct Section {
    double left, right;  // box edges
    int row;             // 0 top, 1 bottom
    Rgb accent;
    // In order from left to right; each strip starts where the one before ended, and the last
    // one's edge is the section's right edge.
    std::vector<std::pair<const char*, double>> titles;  // strip text and its right edge
};
struct Label {
    const char* text;
    double cx;  // centre
    int row;
};

constexpr double kRowTop[2] = {2, 49};
constexpr double kRowBottom[2] = {47, 97};
// Used for the label baselines only, at 44.5 and 89.5. The scale dots follow the parameter table,
// so moving a row of knobs there means changing this as well.
constexpr double kKnobTop[2] = {15, 60};

// The parameters shown as round knobs; the waveform selectors have no scale.
std::vector<const ParamDesc*> roundKnobs() {
    // The pointers refer into briskletParams itself, so nothing is copied.
    std::vector<const ParamDesc*> knobs;
    for (const ParamDesc& p : briskletParams)
        if (p.kind == kVerticalKnob || p.kind == kHorizontalKnob) knobs.push_back(&p);
    return knobs;
}

void drawPanel(cairo_t* cr) {
    // Painting the whole surface first leaves no pixel transparent; everything after is laid over
    // it in order.
    setColour(cr, kPanel);
    cairo_paint(cr);

    const std::vector<Section> sections = {
        {4, 84, 0, kBlue, {{"OSC", 84}}},
        {87, 169, 0, kBlue, {{"FILTER", 169}}},
        {172, 330, 0, kSteel, {{"ENV", 277}, {"MOD", 330}}},
        {333, 396, 0, kRed, {{"MASTER", 396}}},
        {4, 222, 1, kPurple, {{"LFO", 72}, {"LFOENV", 122}, {"MOD", 222}}},
        {281, 359, 1, kGreen, {{"DELAY", 359}}},
        {362, 396, 1, kRed, {{"OUT", 396}}},
    };
    for (const Section& s : sections) {
        const double top = kRowTop[s.row], bottom = kRowBottom[s.row];
        roundedRect(cr, s.left + 0.5, top + 0.5, s.right - s.left - 1, bottom - top - 1, 3);
        setColour(cr, kBox);
        cairo_fill_preserve(cr);
        setColour(cr, kBoxEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        double from = s.left + 2;
        // Strips stay 2 pixels inside the box with a 1-pixel gap between them. In the section from
        // 172 to 330, ENV covers 174 to 275 and MOD 276 to 328.
        for (auto [title, to] : s.titles) {
            const double right = to - 2;
            cairo_rectangle(cr, from, top + 2, right - from, 9);
            setColour(cr, s.accent);
            cairo_fill(cr);
            setFont(cr, 7.5, true);
            setColour(cr, kTitleText);
            centredText(cr, title, (from + right) / 2, top + 9);
            from = right + 1;
        }
    }

    // Scale dots around the round knobs: eleven dots over the pointer's sweep.
    setColour(cr, kScale);
    // The table gives a knob's top left corner; adding 10 finds the middle of its 20 x 20 frame.
    for (const ParamDesc* k : roundKnobs()) {
        const double cx = k->x + 10, cy = k->y + 10;
        for (int i = 0; i <= 10; ++i) {
            const double a = (-kSweep / 2 + kSweep * i / 10) * kPi / 180;
            // At 11.6 the dots clear the knob's 9.6 rim. They are 27 degrees apart, with larger
            // ones at both ends and straight up.
            cairo_arc(cr, cx + std::sin(a) * 11.6, cy - std::cos(a) * 11.6, i % 5 == 0 ? 0.9 : 0.6, 0, 2 * kPi);
            cairo_fill(cr);
        }
    }

    // The filter type switch: position marks and names beside it (value 1, high-pass, at the top).
    setFont(cr, 7, true);
    const char* types[3] = {"HP", "BP", "LP"};
    for (int i = 0; i < 3; ++i) {
        const double y = 15 + 3.5 + 11 * i;
        setColour(cr, kScale);
        cairo_rectangle(cr, 101, y, 2, 1);
        cairo_fill(cr);
        setColour(cr, kLabel);
        cairo_move_to(cr, 104, y + 3);
        cairo_show_text(cr, types[i]);
    }

    const std::vector<Label> labels = {
        {"Form", 20, 0},    {"Tune", 45, 0},   {"PW", 70, 0},       {"Freq", 130, 0},   {"Q", 155, 0},
        {"A", 190, 0},      {"D", 215, 0},     {"S", 240, 0},       {"R", 265, 0},      {"Tune", 290, 0},
        {"Filter", 315, 0}, {"Glide", 355, 0}, {"Vol", 380, 0},     {"Form", 20, 1},    {"Freq", 45, 1},
        {"Sync", 65, 1},    {"A", 85, 1},      {"D", 110, 1},       {"Tune", 135, 1},   {"PWM", 160, 1},
        {"Filter", 185, 1}, {"Amp", 210, 1},   {"Time", 295, 1},    {"Lev", 320, 1},    {"Chorus", 345, 1},
        {"Pan", 380, 1},
    };
    setFont(cr, 8, false);
    setColour(cr, kLabel);
    for (const Label& l : labels) centredText(cr, l.text, l.cx, kKnobTop[l.row] + 29.5);

    // Sync's little frame around the toggle.
    cairo_rectangle(cr, 58.5, 63.5, 13, 13);
    setColour(cr, kBoxEdge);
    // This width also serves the name plate's outline below, which sets none of its own.
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // The name plate.
    roundedRect(cr, 225.5, 49.5, 52, 47, 3);
    setColour(cr, hex(0x121316));
    cairo_fill_preserve(cr);
    setColour(cr, kBoxEdge);
    cairo_stroke(cr);
    setFont(cr, 11.5, true);
    setColour(cr, hex(0xf0f0ee));
    // 251.5 is the middle of the plate, 225.5 + 52 / 2, and the red rule from 232 to 271 is
    // centred on it too.
    centredText(cr, "Brisklet", 251.5, 70);
    cairo_rectangle(cr, 232, 74, 39, 1);
    setColour(cr, kRed);
    cairo_fill(cr);
    setFont(cr, 6.5, true);
    setColour(cr, hex(0xa9adb5));
    centredText(cr, "8-VOICE SYNTH", 251.5, 83);
    centredText(cr, "TOLVIX  V1.0", 251.5, 92);
}

// Every bitmap of the editor at the current scale, by id.
std::vector<std::pair<int, Image>> drawAll() {
    return {
        {kReadoutGroundBitmap, readoutGround()},
        {kToggleBitmap, toggle()},
        {kStepTrackBitmap, stepTrack()},
        {kStepHandleBitmap, capHandle(10, 7, true)},
        {kSelectorHandleBitmap, selectorHandle()},
        {kBackgroundBitmap, render(400, 100, kPanel, drawPanel)},
        {kKnobTrackBitmap, popupTrack()},
        {kKnobHandleBitmap, capHandle(10, 20, false)},
        {kLfoFormStripBitmap,
         waveStrip({Wave::Random, Wave::Sine, Wave::Triangle, Wave::Square, Wave::Ramp, Wave::Saw}, hex(0xd0a8ff))},
        {kOscFormStripBitmap,
         waveStrip({Wave::Random, Wave::Sine, Wave::Triangle, Wave::Square, Wave::Saw}, hex(0x8cc4ff))},
        {kRedKnobBitmap, knobStrip(kRed)},
        {kPurpleKnobBitmap, knobStrip(kPurple)},
        {kBlueKnobBitmap, knobStrip(kBlue)},
        {kSteelKnobBitmap, knobStrip(kSteel)},
        {kGreenKnobBitmap, knobStrip(kGreen)},
    };
}

// The scales above 1 that the editor takes its bitmaps from, in percent.
constexpr int kScaledPercents[] = {125, 150, 175, 200, 250, 300, 400};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bitmaps OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const auto& [id, image] : drawAll()) {
        const std::string path = dir + "/" + std::to_string(id) + ".bmp";
        if (!writeBmp(path, image)) {
            std::fprintf(stderr, "make_bitmaps: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    for (int percent : kScaledPercents) {
        gScale = percent / 100.0;
        const std::string folder = dir + "/" + std::to_string(percent);
        mkdir(folder.c_str(), 0777);
        for (const auto& [id, image] : drawAll()) {
            const std::string path = folder + "/" + std::to_string(id) + ".png";
            if (!writePng(path, image)) {
                std::fprintf(stderr, "make_bitmaps: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
