// What the editor tests compare: the pixels a host's window shows, read back from the window
// system, and the VST 2 editor's own picture of the panel, as `brisklet editor --png` draws it;
// on Windows also the host's window the panel goes into.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <memory>

#include "host/vst2/audioeffect.h"
#include "tests/support/TempFolder.h"
#include "tools/PluginHost.h"
#endif

namespace support {

constexpr int kPanelWidth = 400, kPanelHeight = 100;  // the editor at 1x

using Pixels = std::vector<uint32_t>;  // 0xRRGGBB, rows from the top

// How many pixels differ; all of the larger when the sizes differ.
inline size_t differing(const Pixels& a, const Pixels& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

#if defined(_WIN32)
// A host's top-level window at (x, y) on the screen: a plain popup whose client area is the
// panel's size; null if it cannot be made.
inline HWND createHostWindow(int x, int y) {
    static const ATOM hostClass = [] {
        WNDCLASSEXA c{};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = DefWindowProcA;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "BriskletTestHost";
        return RegisterClassExA(&c);
    }();
    if (hostClass == 0) return nullptr;
    return CreateWindowExA(0, "BriskletTestHost", "Brisklet test host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y,
                           kPanelWidth, kPanelHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The pixels of a window as shown: BitBlt from its DC into a top-down 32-bit DIB.
inline Pixels capture(HWND window, int width = kPanelWidth, int height = kPanelHeight) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, dib);
    HDC screen = GetDC(window);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    GdiFlush();
    Pixels pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
    for (uint32_t& p : pixels) p &= 0xffffff;
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(dib);
    return pixels;
}
#else
// A window's panel-sized pixels once they equal `expected`, or as they are after `turns` turns of
// the host's loop (each turn idles the editor and lets it draw).
inline Pixels pixelsWhenShowing(unsigned long window, const Pixels& expected, int turns, const std::function<void()>& turn) {
    Display* display = XOpenDisplay(nullptr);
    Pixels pixels;
    for (int attempt = 0; attempt < turns && pixels != expected; ++attempt) {
        turn();
        XImage* image = XGetImage(display, window, 0, 0, kPanelWidth, kPanelHeight, AllPlanes, ZPixmap);
        pixels.clear();
        for (int y = 0; image && y < kPanelHeight; ++y)
            for (int x = 0; x < kPanelWidth; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xffffffu);
        if (image) XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

using Values = std::vector<std::pair<int, float>>;  // parameter index and value

// The VST 2 editor's picture of the library at `program` (-1: as it loads) with `values` set;
// empty when it cannot be drawn.
inline Pixels vst2EditorPicture(const std::string& library, const Values& values = {}, int program = -1) {
    std::string error;
    std::unique_ptr<PluginHost> plugin = PluginHost::load(library, error);
    if (!plugin) return {};
    if (program >= 0) plugin->dispatch(effSetProgram, 0, program);
    for (auto [index, value] : values) plugin->effect()->setParameter(plugin->effect(), index, value);
    TempFolder folder;
    const std::string png = folder.file("panel.png");
    if (plugin->dispatch(effVendorSpecific, kBriskletVendorRenderEditorPng, 0, const_cast<char*>(png.c_str())) != 1)
        return {};
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    Pixels pixels;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(image) == kPanelWidth &&
        cairo_image_surface_get_height(image) == kPanelHeight) {
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        for (int y = 0; y < kPanelHeight; ++y)
            for (int x = 0; x < kPanelWidth; ++x)
                pixels.push_back(
                    reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(image))[x] & 0xffffffu);
    }
    cairo_surface_destroy(image);
    return pixels;
}
#endif

}  // namespace support
