// make_icon OUTDIR: writes the program's icon (BriskletIcon.h) as brisklet-48.png,
// brisklet-128.png, brisklet-256.png and brisklet.svg.
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <string>

#include "resources/generators/BriskletIcon.h"

namespace {

// Draws the icon on a square ARGB surface of size pixels, which cairo hands out fully transparent.
// A surface that could not be created also ends as false, because cairo carries its error through
// to the PNG call.
bool writePng(const std::string& path, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // The drawing counts in its own units, kBriskletIconUnits to a side; scaling before it makes
    // that side size pixels long.
    cairo_scale(cr, size / kBriskletIconUnits, size / kBriskletIconUnits);
    drawBriskletIcon(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool writeSvg(const std::string& path) {
    // The canvas is as many pixels wide as the drawing has units, so no scale is needed here.
    cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), kBriskletIconUnits, kBriskletIconUnits);
    // Sizes in pixels, as icon themes read them.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    drawBriskletIcon(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the file, so the status is read after it, and before the
    // surface goes.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The first failure ends the run; images already written stay.
    for (int size : {48, 128, 256}) {
        const std::string path = dir + "/brisklet-" + std::to_string(size) + ".png";
        if (!writePng(path, size)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (!writeSvg(dir + "/brisklet.svg")) {
        std::fprintf(stderr, "make_icon: cannot write %s/brisklet.svg\n", dir.c_str());
        return 1;
    }
    return 0;
}
