// The program's icon (BriskletIcon.h).
#include "resources/generators/BriskletIcon.h"

#include <cmath>
#include <cstdint>

namespace {

// Paints the icon with fixed coordinates in a 256-unit square, so the caller's cairo transform
// alone sets its final size. Layers go on back to front: tile, inner box, the two line figures,
// then the knob. Line width, cap, join and source colour are set on the caller's context and not
// restored afterwards.
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};
constexpr Rgb hex(uint32_t c) {
    return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0};
}

// The editor's palette.
constexpr Rgb kPanel = hex(0x1c1e22);
constexpr Rgb kBox = hex(0x2d3035);
constexpr Rgb kBoxEdge = hex(0x4a4e56);
constexpr Rgb kRed = hex(0xd0473c);
constexpr Rgb kBlue = hex(0x3f80d8);
constexpr Rgb kGreen = hex(0x45aa64);
constexpr Rgb kPointer = hex(0xf4f4f2);

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Four clockwise corner arcs, which cairo joins with straight edges; the new sub-path keeps a
// stray line from running in from an earlier point.
void roundedSquare(cairo_t* cr, double x, double y, double size, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + size - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + size - r, y + size - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + size - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

}  // namespace

void drawBriskletIcon(cairo_t* cr) {
    // The tile: panel colour with the sections' outline.
    roundedSquare(cr, 8, 8, 240, 44);
    setColour(cr, kPanel);
    // Keeps the path for the outline, whose 8-unit stroke straddles the edge: 4 to 12 on the left,
    // so it stays inside the square.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 8);
    setColour(cr, kBoxEdge);
    cairo_stroke(cr);
    roundedSquare(cr, 32, 32, 192, 24);
    setColour(cr, kBox);
    cairo_fill(cr);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Two teeth of a sawtooth.
    cairo_set_line_width(cr, 14);
    setColour(cr, kBlue);
    cairo_move_to(cr, 56, 118);
    cairo_line_to(cr, 96, 62);
    cairo_line_to(cr, 96, 118);
    cairo_line_to(cr, 136, 62);
    cairo_line_to(cr, 136, 118);
    cairo_stroke(cr);
    // A low-pass response with its resonant peak.
    setColour(cr, kRed);
    cairo_move_to(cr, 56, 168);
    cairo_line_to(cr, 112, 168);
    cairo_curve_to(cr, 136, 168, 140, 136, 152, 136);
    // The first control point shares y = 136 with the previous curve's last one, so the peak has
    // no kink.
    cairo_curve_to(cr, 166, 136, 168, 200, 200, 204);
    cairo_stroke(cr);
    // A knob at the top right, its pointer at two o'clock.
    const double cx = 182, cy = 88, a = 60 * kPi / 180;
    cairo_arc(cr, cx, cy, 28, 0, 2 * kPi);
    setColour(cr, hex(0x0e0f11));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, 23, 0, 2 * kPi);
    setColour(cr, kGreen);
    cairo_fill(cr);
    cairo_set_line_width(cr, 7);
    setColour(cr, kPointer);
    // The angle runs clockwise from straight up, hence sin for x and minus cos for y: the pointer
    // goes from about (187.2, 85) to (198.5, 78.5). With its round cap it reaches 22.5 units out,
    // just within the 23-unit face.
    cairo_move_to(cr, cx + std::sin(a) * 6, cy - std::cos(a) * 6);
    cairo_line_to(cr, cx + std::sin(a) * 19, cy - std::cos(a) * 19);
    cairo_stroke(cr);
}
