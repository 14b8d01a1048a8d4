/*
 * Draws a piano keyboard into the lower part of the host window and turns the mouse into notes.
 * The window's pointer callback finds the key under the mouse and reports note changes through
 * onNote, while show takes the set of held notes and repaints when it differs from the last one
 * drawn. Hit testing and drawing share the same key proportions, so they have to change together.
 * The file also renders the window icon into the pixel layout the window property needs.
 */
#include "tools/play/KeyboardStrip.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <cmath>

#include "resources/generators/BriskletIcon.h"

namespace {

// Five octaves of seven white keys and the closing C: 5 * 7 + 1.
constexpr int kWhiteKeys = 36;                                   // C2 to C7
constexpr int kWhiteSteps[7] = {0, 2, 4, 5, 7, 9, 11};           // white notes of an octave
constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
constexpr double kBlackWidth = 0.6, kBlackHeight = 0.6;          // of a white key
constexpr double kHeld[3] = {0.95, 0.55, 0.15};                  // a held key's colour

int whiteIndex(int note) {  // of the white key at or below note, counted from kLowest
    // Note 61 is 25 above kLowest: octave 2, step 1, so the C below it, white key 14. Notes under
    // kLowest would give negative steps and must not be passed.
    const int octave = (note - KeyboardStrip::kLowest) / 12, step = (note - KeyboardStrip::kLowest) % 12;
    int i = 0;
    while (i < 6 && kWhiteSteps[i + 1] <= step) ++i;
    return octave * 7 + i;
}

}  // namespace

KeyboardStrip::KeyboardStrip(HostWindow& window, int top, int width, int height)
    : window(window), top(top), width(width), height(height) {
    Display* d = window.xDisplay();
    // The surface starts at the window's top edge, not the strip's, so drawing uses the same
    // window coordinates as the pointer events.
    surface = cairo_xlib_surface_create(d, window.id(), DefaultVisual(d, DefaultScreen(d)), width, top + height);
    window.onPointer = [this](const WindowPointer& p) { pointer(p); };
    window.onExpose = [this] {
        // An expose means the pixels are lost although the notes are unchanged; clearing drawn
        // gets past the early return in show.
        drawn = false;
        show(shown);
    };
}

KeyboardStrip::~KeyboardStrip() {
    // Both callbacks capture this, so they are removed before the object goes. The window has to
    // outlive the strip.
    window.onPointer = nullptr;
    window.onExpose = nullptr;
    cairo_surface_destroy(surface);
}

double KeyboardStrip::whiteWidth() const { return static_cast<double>(width) / kWhiteKeys; }

int KeyboardStrip::noteAt(int x, int y) const {
    if (x < 0 || x >= width || y < top || y >= top + height) return -1;
    const double w = whiteWidth();
    const int white = std::min(static_cast<int>(x / w), kWhiteKeys - 1);
    // White key 8 is in octave 1, step 1: 36 + 12 + 2 = 50, a D.
    const int note = kLowest + white / 7 * 12 + kWhiteSteps[white % 7];
    if (y - top < kBlackHeight * height) {
        // The black keys sit on the borders between white keys.
        const double within = x / w - white;
        // A black key reaches 0.3 of a white key's width to either side of the border. With keys
        // 20 pixels wide, x = 15 lies 0.75 into the first C and gives C sharp, while x = 55 lies
        // 0.75 into E and stays E, as no black key follows.
        if (within > 1 - kBlackWidth / 2 && note + 1 <= kHighest && kBlack[(note + 1) % 12]) return note + 1;
        if (within < kBlackWidth / 2 && note - 1 >= kLowest && kBlack[(note - 1) % 12]) return note - 1;
    }
    return note;
}

void KeyboardStrip::pointer(const WindowPointer& p) {
    // Kinds other than press and motion count as no key, which ends the held note.
    const int note = p.kind == WindowPointer::Press || p.kind == WindowPointer::Motion ? noteAt(p.x, p.y) : -1;
    if (p.kind == WindowPointer::Motion && mouseNote < 0) return;  // a drag that began elsewhere
    // Moving within one key changes nothing, so the note is not struck again.
    if (note == mouseNote || !onNote) return;
    if (mouseNote >= 0) onNote(mouseNote, false);
    mouseNote = note;
    if (mouseNote >= 0) onNote(mouseNote, true);
}

void KeyboardStrip::show(const NoteSet& held) {
    if (drawn && held == shown) return;
    shown = held;
    drawn = true;
    draw();
}

void KeyboardStrip::draw() {
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 0, top, width, height);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_fill(cr);
    const double w = whiteWidth();
    cairo_set_line_width(cr, 1);
    // White keys go first, because the black ones are painted over their upper parts.
    for (int note = kLowest; note <= kHighest; ++note) {
        if (kBlack[note % 12]) continue;
        const double x = whiteIndex(note) * w;
        // The half-pixel offset puts the one-pixel outline on whole pixels. Both edges are rounded
        // down from the exact position, so neighbours meet without gaps even when the key width is
        // a fraction.
        cairo_rectangle(cr, std::floor(x) + 0.5, top + 0.5, std::floor(x + w) - std::floor(x) - 1, height - 1);
        if (shown.has(note))
            cairo_set_source_rgb(cr, kHeld[0], kHeld[1], kHeld[2]);
        else
            cairo_set_source_rgb(cr, 0.93, 0.93, 0.9);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_stroke(cr);
    }
    for (int note = kLowest + 1; note < kHighest; ++note) {
        if (!kBlack[note % 12]) continue;
        // Centred on the border to the right of the white key below, from 0.7 to 1.3 key widths
        // for the first one, as noteAt expects.
        const double x = (whiteIndex(note) + 1) * w - kBlackWidth * w / 2;
        cairo_rectangle(cr, std::round(x), top, std::round(kBlackWidth * w), std::round(kBlackHeight * height));
        if (shown.has(note))
            cairo_set_source_rgb(cr, kHeld[0], kHeld[1], kHeld[2]);
        else
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    XFlush(window.xDisplay());
}

std::vector<unsigned long> windowIcon(int size) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(image);
    // The icon the desktop's launcher shows.
    cairo_scale(cr, size / kBriskletIconUnits, size / kBriskletIconUnits);
    drawBriskletIcon(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    // Xlib takes 32-bit property data as longs, so each pixel fills one unsigned long even where
    // that has 64 bits.
    std::vector<unsigned long> icon{static_cast<unsigned long>(size), static_cast<unsigned long>(size)};
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < size; ++x) {
            // cairo keeps the colour multiplied by alpha; the property holds it plain.
            const uint32_t p = row[x], a = p >> 24;
            // Divides the alpha out again, rounding to nearest: 64 at alpha 128 gives (16320 + 64)
            // / 128 = 128. Alpha 0 gives 0 and avoids dividing by zero.
            auto plain = [&](int shift) { return a ? ((p >> shift & 0xFF) * 255 + a / 2) / a : 0u; };
            icon.push_back(static_cast<unsigned long>(a << 24 | plain(16) << 16 | plain(8) << 8 | plain(0)));
        }
    }
    cairo_surface_destroy(image);
    return icon;
}
