// The Linux panel pictures that the Windows editor test compares its window with, as binary PPM
// files: the panel at rest as `brisklet editor --png` drew it, and the panel held in the middle of
// a Volume drag (popup slider and readout open), drawn offscreen by the same toolkit.
//   panel_reference PLUGIN REST_PNG OUT_DIR
// takes the parameter values from the built plug-in (whose factory programs a plug-in made in
// this program cannot read) and writes OUT_DIR/linux-panel.ppm, linux-panel-drag.ppm and linux-panel-drag.png.
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ScriptedPointer.h"
#include "editor/PluginEditor.h"
#include "engine/SynthPlugin.h"
#include "framework/PluginBase.h"
#include "tests/support/TestHost.h"
#include "tools/PluginLibrary.h"

namespace {

constexpr int kWidth = 400, kHeight = 100;
const CPoint kVolumeCentre(380, 25);
const CPoint kDragHeld(400, 25);  // 20 pixels right: Volume 0.8 + 20 / 200 = 0.9
constexpr float kHeldVolume = 0.9f;

using Pixels = std::vector<uint32_t>;  // 0xRRGGBB, rows from the top

bool writePpm(const std::string& path, const Pixels& pixels) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0;
}

bool readPng(const char* path, Pixels& pixels) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path);
    const bool fits = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
                      cairo_image_surface_get_width(image) == kWidth &&
                      cairo_image_surface_get_height(image) == kHeight;
    if (fits) {
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        pixels.clear();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffffu);
    }
    cairo_surface_destroy(image);
    return fits;
}

Pixels framePixels(const CFrame& frame) {
    Pixels pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels.push_back(frame.pixel(x, y));
    return pixels;
}

// The values of a new instance of the built plug-in, through its entry point as a host sees them.
bool readValues(const char* path, std::vector<float>& values) {
    PluginLibrary library;
    if (!library.open(path) || !library.entry()) return false;
    AEffect* effect = library.entry()(support::hostCallback);
    if (!effect) return false;
    for (int i = 0; i < effect->numParams; ++i) values.push_back(effect->getParameter(effect, i));
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    return true;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "panel_reference: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: panel_reference PLUGIN REST_PNG OUT_DIR");
    const std::string out = argv[3];
    std::vector<float> values;
    if (!readValues(argv[1], values)) return fail(std::string("cannot load ") + argv[1]);
    Pixels rest;
    if (!readPng(argv[2], rest)) return fail(std::string("cannot read a 400 x 100 PNG from ") + argv[2]);

    SynthPlugin plugin(support::hostCallback);
    for (int i = 0; i < kBriskletParamCount && i < static_cast<int>(values.size()); ++i)
        plugin.setParameter(i, values[i]);
    auto* editor = static_cast<PluginEditor*>(plugin.getEditor());
    if (!editor->open(nullptr)) return fail("the editor does not open offscreen");
    CFrame& frame = *editor->getFrame();
    {
        CDrawContext context(&frame);
        frame.draw(&context);
    }
    // The same values as the command's picture, so the drag picture fits beside it.
    if (framePixels(frame) != rest) return fail("the offscreen panel differs from the command's picture");

    // Press on Volume, move right, hold there for a few idles, let go. The picture is taken at
    // the last idle before the release, when the popup shows the held value.
    ScriptedPointer pointer;
    Pixels held;
    pointer.onAdvance = [&] {
        if (pointer.next + 2 == pointer.steps.size()) held = framePixels(frame);
    };
    pointer.press(frame, kVolumeCentre, kLButton,
                  {{kLButton, kDragHeld}, {kLButton, kDragHeld}, {kLButton, kDragHeld}, {kLButton, kDragHeld}});
    if (held.empty()) return fail("the drag ended before its picture was taken");
    if (plugin.getParameter(kVolume) != kHeldVolume) return fail("the drag did not hold Volume at 0.9");
    editor->close();

    if (!writePpm(out + "/linux-panel.ppm", rest) || !writePpm(out + "/linux-panel-drag.ppm", held))
        return fail("cannot write into " + out);
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_surface_flush(png);
    for (int y = 0; y < kHeight; ++y)
        std::copy(
            held.begin() + y * kWidth, held.begin() + (y + 1) * kWidth,
            reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png)));
    cairo_surface_mark_dirty(png);
    const bool written =
        cairo_surface_write_to_png(png, (out + "/linux-panel-drag.png").c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    return written ? 0 : fail("cannot write the drag picture");
}
