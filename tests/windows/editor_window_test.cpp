// The editor inside a Win32 host's window, under Wine with an X display: the child window, its
// pixels against the Linux build's panel, real input from SendInput, the host's own changes, and
// closing, reopening, destroying and reloading in the orders a host may choose. Without a display
// (the display-less Windows stage) these tests skip; the display stage runs them under Xvfb.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/gui/PngImage.h"
#include "host/gui/gdi/PngFile.h"
#include "host/vst2/audioeffect.h"
#include "tests/plugin/PluginFixture.h"
#include "tests/support/PanelPixels.h"
#include "tests/windows/MisalignedCall.h"

namespace {

constexpr int kWidth = 400, kHeight = 100;
enum { kVolume = 0, kPan = 1, kLfo1Sync = 18 };
const POINT kVolumeCentre{380, 25};
const POINT kPanCentre{380, 70};
const POINT kSyncCentre{65, 70};
const POINT kHostAt{40, 40};  // the host window's client area on the screen
// Held 20 pixels right of the press, Volume shows 0.9: the Linux drag picture's moment.
const POINT kDragHeld{400, 25};
const RECT kVolumeKnob{370, 15, 390, 35};
const RECT kVolumeReadout{360, 35, 400, 55};  // the readout's text box, against the right edge

using support::Pixels;  // kWidth x kHeight

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The pixels that differ, as a short report: how many, and the box around them.
struct Difference {
    int count = 0;
    RECT box{kWidth, kHeight, 0, 0};
    bool within(const RECT& r) const {
        return count == 0 || (box.left >= r.left && box.top >= r.top && box.right <= r.right && box.bottom <= r.bottom);
    }
};
std::ostream& operator<<(std::ostream& out, const Difference& d) {
    return out << d.count << " pixels differ within (" << d.box.left << ", " << d.box.top << ")-(" << d.box.right
               << ", " << d.box.bottom << ")";
}
Difference compare(const Pixels& a, const Pixels& b, const RECT* ignored = nullptr) {
    Difference d;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (ignored && inside(*ignored, x, y)) continue;
            if (a[y * kWidth + x] == b[y * kWidth + x]) continue;
            ++d.count;
            d.box = {std::min<LONG>(d.box.left, x), std::min<LONG>(d.box.top, y), std::max<LONG>(d.box.right, x + 1),
                     std::max<LONG>(d.box.bottom, y + 1)};
        }
    return d;
}

// Pixels nearly black, as the readout's text is drawn.
int inkIn(const Pixels& p, const RECT& r) {
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t c = p[y * kWidth + x];
            if ((c >> 16 & 0xff) < 96 && (c >> 8 & 0xff) < 96 && (c & 0xff) < 96) ++ink;
        }
    return ink;
}

// The Linux build's pictures, written by its panel_reference program before these tests run.
Pixels readPpm(const std::string& name) {
#ifdef BRISKLET_LINUX_PICTURES
    FILE* in = std::fopen((std::string(BRISKLET_LINUX_PICTURES) + "/" + name).c_str(), "rb");
    if (!in) return {};
    int w = 0, h = 0, depth = 0;
    Pixels pixels;
    if (std::fscanf(in, "P6 %d %d %d", &w, &h, &depth) == 3 && w == kWidth && h == kHeight && depth == 255 &&
        std::fgetc(in) != EOF) {
        for (int i = 0; i < w * h; ++i) {
            unsigned char rgb[3];
            if (std::fread(rgb, 1, 3, in) != 3) break;
            pixels.push_back(uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
        }
    }
    std::fclose(in);
    if (pixels.size() != static_cast<size_t>(kWidth * kHeight)) pixels.clear();
    return pixels;
#else
    (void)name;
    return {};
#endif
}

// Pictures side by side in one PNG file in the build folder, for a person to look at.
void writeSideBySide(const std::string& name, const std::vector<const Pixels*>& panels) {
    constexpr int kGap = 8;
    const int width = static_cast<int>(panels.size()) * (kWidth + kGap) - kGap;
    Pixels sheet(static_cast<size_t>(width) * kHeight, 0x808080);
    for (size_t i = 0; i < panels.size(); ++i)
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(panels[i]->begin() + y * kWidth, kWidth, sheet.begin() + y * width + i * (kWidth + kGap));
    EXPECT_TRUE(
        writeRgbPng((std::string(BRISKLET_PICTURES) + "/" + name).c_str(), sheet.data(), width, kHeight, width));
}

// A picture of where two panels differ: the first panel dimmed, differing pixels in red.
Pixels differenceMap(const Pixels& a, const Pixels& b) {
    Pixels map(a.size());
    for (size_t i = 0; i < a.size(); ++i) map[i] = a[i] == b[i] ? (a[i] >> 2) & 0x3f3f3f : 0xff0000;
    return map;
}

// A picture of the Linux build's as PNG file, or none.
Pixels readPng(const std::string& name, int width, int height) {
#ifdef BRISKLET_LINUX_PICTURES
    FILE* in = std::fopen((std::string(BRISKLET_LINUX_PICTURES) + "/" + name).c_str(), "rb");
    if (!in) return {};
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    int32_t w = 0, h = 0;
    Pixels pixels;
    if (!decodePng(bytes.data(), bytes.size(), 4096, w, h, pixels) || w != width || h != height) return {};
    return pixels;
#else
    (void)name, (void)width, (void)height;
    return {};
#endif
}

using support::capture;

// The host's top-level window: a plain popup whose client area is the editor's size.
HWND createHostWindow() {
    HWND window = support::createHostWindow(kHostAt.x, kHostAt.y);
    EXPECT_NE(window, nullptr);
    return window;
}

// The host's GUI loop, one turn: its messages, then the editor's idle.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A user's hand on mouse and keyboard, through the window system's input queue.
class User {
public:
    explicit User(HWND window) : window(window) {}
    // To a point of the window, in absolute screen coordinates (0..65535 across the screen).
    void moveTo(POINT at) {
        ClientToScreen(window, &at);
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = (at.x * 65535 + w / 2) / (w - 1);
        input.mi.dy = (at.y * 65535 + h / 2) / (h - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof(input));
        Sleep(20);
        POINT now;
        GetCursorPos(&now);
        EXPECT_TRUE(now.x == at.x && now.y == at.y)
            << "cursor at " << now.x << ", " << now.y << ", not " << at.x << ", " << at.y;
    }
    void button(bool down) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        SendInput(1, &input, sizeof(input));
        Sleep(150);
    }
    void click(POINT at) {
        moveTo(at);
        button(true);
        button(false);
    }
    void key(WORD virtualKey, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof(input));
        Sleep(50);
    }

private:
    HWND window;
};

// Runs at the host's audioMasterIdle, which the editor calls from inside its drag loops.
std::function<void()> onHostIdle;

VstIntPtr VSTCALL editorHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                     float opt) {
    if (opcode == audioMasterIdle && onHostIdle) onHostIdle();
    return support::hostCallback(effect, opcode, index, value, ptr, opt);
}

class EditorWindow : public PluginTest {
protected:
    void SetUp() override {
        char display[256];
        if (!GetEnvironmentVariableA("DISPLAY", display, sizeof display))
            GTEST_SKIP() << "no X display: the display stage runs these tests under Xvfb";
        PluginTest::SetUp();
        onHostIdle = nullptr;
        reference = readPpm("linux-panel.ppm");
        referenceDrag = readPpm("linux-panel-drag.ppm");
        ASSERT_FALSE(reference.empty() || referenceDrag.empty())
            << "no Linux panel pictures: configure with BRISKLET_LINUX_BUILD set to a built Linux tree";
        hostWindow = createHostWindow();
    }
    void TearDown() override {
        onHostIdle = nullptr;
        for (Instance& instance : instances)
            if (instance.effect) instance.dispatch(effEditClose);
        if (hostWindow && IsWindow(hostWindow)) DestroyWindow(hostWindow);
        PluginTest::TearDown();
    }

    // A new instance talking to editorHostCallback, made inside the test's folder.
    Instance& plugin() {
        if (instances.empty()) {
            if (!loaded.isOpen()) load();
            const fs::path previous = fs::current_path();
            fs::current_path(folder);
            instances.push_back(Instance{entry(editorHostCallback)});
            fs::current_path(previous);
        }
        return instances.front();
    }

    // Opens the editor in the host's window; its child window, or null.
    HWND open(Instance& p) {
        if (p.dispatch(effEditOpen, 0, 0, hostWindow) != 1) return nullptr;
        idle(p, 3);
        return FindWindowExA(hostWindow, nullptr, nullptr, nullptr);
    }
    void idle(Instance& p, int turns = 1) {
        for (int i = 0; i < turns; ++i) {
            pumpMessages();
            p.dispatch(effEditIdle);
            Sleep(5);
        }
    }
    // The user's actions on their own thread while the host's GUI loop turns, as in a DAW.
    void whileIdling(Instance& p, const std::function<void(User&)>& actions) {
        std::atomic<bool> done{false};
        std::thread hand([&] {
            User user(hostWindow);
            Sleep(100);
            actions(user);
            Sleep(100);
            done = true;
        });
        while (!done) idle(p);
        hand.join();
        idle(p, 5);
    }
    HWND hostWindow = nullptr;
    Pixels reference, referenceDrag;  // the Linux panel at rest and held in the Volume drag
};

TEST_F(EditorWindow, OpensAsA400By100ChildShowingTheLinuxPanelPixelForPixel) {
    Instance& p = plugin();
    ERect* rect = nullptr;
    ASSERT_EQ(p.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect->right - rect->left, kWidth);
    ASSERT_EQ(rect->bottom - rect->top, kHeight);

    const HWND child = open(p);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), hostWindow);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(child));
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right - client.left, kWidth);
    EXPECT_EQ(client.bottom - client.top, kHeight);

    // No text is drawn at rest: every pixel is the artwork's.
    const Pixels shown = capture(child);
    EXPECT_EQ(compare(shown, reference).count, 0) << compare(shown, reference);
    Pixels map = differenceMap(reference, shown);
    writeSideBySide("panels-linux-windows.png", {&reference, &shown, &map});

    // Covered and shown again: the window paints itself from the image.
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    EXPECT_EQ(compare(capture(child), reference).count, 0);

    // The DLL's own offscreen picture, as `brisklet editor --png` makes the Linux one.
    const std::string offscreen = std::string(BRISKLET_PICTURES) + "/windows-offscreen-panel.png";
    EXPECT_EQ(p.dispatch(effVendorSpecific, kBriskletVendorRenderEditorPng, 0, const_cast<char*>(offscreen.c_str())),
              1);
}

// The host asks for 2x: the child is 800 x 200 and shows the Linux build's panel at 2x pixel for
// pixel (both draw the same bitmaps of that scale), and the same drag on the panel, at twice the
// pixels on the screen, gives the value it gives at 1x.
TEST_F(EditorWindow, AtTheHostsScaleOf2TheChildIs800By200AndDragsAsAt1x) {
    const Pixels reference2x = readPng("linux-panel@2x.png", 2 * kWidth, 2 * kHeight);
    ASSERT_FALSE(reference2x.empty()) << "no Linux panel picture at 2x";
    Instance& p = plugin();
    EXPECT_EQ(p.dispatch(effVendorSpecific, kVendorEditorScale, kVendorEditorScaleValue, nullptr, 2.0f), 1);
    ERect* rect = nullptr;
    ASSERT_EQ(p.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect->right - rect->left, 2 * kWidth);
    ASSERT_EQ(rect->bottom - rect->top, 2 * kHeight);
    SetWindowPos(hostWindow, nullptr, 0, 0, 2 * kWidth, 2 * kHeight, SWP_NOMOVE | SWP_NOZORDER);

    const HWND child = open(p);
    ASSERT_NE(child, nullptr);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right - client.left, 2 * kWidth);
    EXPECT_EQ(client.bottom - client.top, 2 * kHeight);
    const Pixels shown = capture(child, 2 * kWidth, 2 * kHeight);
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != reference2x[i];
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(writeRgbPng((std::string(BRISKLET_PICTURES) + "/windows-panel@2x.png").c_str(), shown.data(),
                            2 * kWidth, 2 * kHeight, 2 * kWidth));

    ASSERT_FLOAT_EQ(p.getParameter(kVolume), 0.8f);
    whileIdling(p, [&](User& user) {
        user.moveTo({2 * kVolumeCentre.x, 2 * kVolumeCentre.y});
        user.button(true);
        for (int dx = 4; dx <= 40; dx += 4) user.moveTo({2 * kVolumeCentre.x + dx, 2 * kVolumeCentre.y});
        user.button(false);
    });
    EXPECT_NEAR(p.getParameter(kVolume), 0.9f, 1e-5f) << "20 units right, as 20 pixels at 1x";
}

TEST_F(EditorWindow, RealInputDragsVolumeCtrlClicksPanAndTogglesSync) {
    Instance& p = plugin();
    const HWND child = open(p);
    ASSERT_NE(child, nullptr);
    ASSERT_FLOAT_EQ(p.getParameter(kVolume), 0.8f);

    std::atomic<bool> captureWanted{false}, captured{false};
    Pixels held;
    onHostIdle = [&] {
        if (captureWanted && !captured) {
            held = capture(child);
            captured = true;
        }
    };
    whileIdling(p, [&](User& user) {
        // Volume: press on the knob, 20 pixels right and hold (a picture), on to 60 pixels right
        // (past 1.0), let go outside the window.
        user.moveTo(kVolumeCentre);
        user.button(true);
        for (int dx = 5; dx <= 20; dx += 5) user.moveTo({kVolumeCentre.x + dx, kVolumeCentre.y});
        Sleep(200);
        captureWanted = true;
        for (int wait = 0; wait < 200 && !captured; ++wait) Sleep(10);
        for (int dx = 25; dx <= 60; dx += 5) user.moveTo({kVolumeCentre.x + dx, kVolumeCentre.y});
        user.button(false);
        // Pan, moved by the host, back to its default with Ctrl+click; then the Sync toggle.
        p.setParameter(kPan, 0.2f);
        Sleep(100);
        // Ctrl goes down after the move: under Wine a pointer move takes the modifiers from the
        // X server's own keyboard, where Ctrl is up.
        user.moveTo(kPanCentre);
        user.key(VK_CONTROL, true);
        user.button(true);
        user.button(false);
        user.key(VK_CONTROL, false);
        user.click(kSyncCentre);
    });

    {
        std::lock_guard<std::mutex> guard(host.lock);
        ASSERT_GE(host.edits.size(), 2u);
        EXPECT_EQ(host.edits.front(), "begin 0");
        EXPECT_EQ(host.edits[1], "end 0");
        std::vector<float> volume, pan, sync;
        for (const auto& a : host.automated)
            (a.index == kVolume ? volume : a.index == kPan ? pan : sync).push_back(a.value);
        ASSERT_FALSE(volume.empty());
        EXPECT_EQ(volume.back(), 1.0f);
        for (size_t i = 1; i < volume.size(); ++i) EXPECT_GT(volume[i], volume[i - 1]) << "moving right raises";
        EXPECT_EQ(pan, std::vector<float>{0.5f}) << "one automation, the default";
        EXPECT_EQ(sync, std::vector<float>{1.0f});
        EXPECT_EQ(std::count(host.edits.begin(), host.edits.end(), "begin 1"), 0) << "Ctrl+click opens no popup";
    }
    EXPECT_EQ(p.getParameter(kVolume), 1.0f);
    EXPECT_EQ(p.getParameter(kPan), 0.5f);
    EXPECT_EQ(p.getParameter(kLfo1Sync), 1.0f);
    EXPECT_EQ(GetCapture(), nullptr) << "no capture left after the release outside the window";

    // Held in the drag, the window showed the Linux drag picture except for the readout's text,
    // and the readout has text in it.
    ASSERT_TRUE(captured);
    const Difference outside = compare(held, referenceDrag, &kVolumeReadout);
    EXPECT_EQ(outside.count, 0) << outside;
    const Difference all = compare(held, referenceDrag);
    EXPECT_TRUE(all.within(kVolumeReadout)) << all;
    const int inkLinux = inkIn(referenceDrag, kVolumeReadout), inkWindows = inkIn(held, kVolumeReadout);
    EXPECT_GT(inkLinux, 10);
    EXPECT_GT(inkWindows, inkLinux / 2) << "the readout's text is drawn";
    EXPECT_LT(inkWindows, inkLinux * 2) << "in a face of Arial's size";
    Pixels map = differenceMap(referenceDrag, held);
    writeSideBySide("panels-linux-windows-drag.png", {&referenceDrag, &held, &map});

    // A click on a knob gives it the focus: an arrow key then steps it down.
    whileIdling(p, [&](User& user) { user.click(kVolumeCentre); });
    SendMessageA(child, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_FLOAT_EQ(p.getParameter(kVolume), 0.9f);
}

TEST_F(EditorWindow, AHostParameterChangeShowsAfterTheNextIdle) {
    Instance& p = plugin();
    const HWND child = open(p);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(compare(capture(child), reference).count, 0);

    // From another thread, as automation arrives on the audio thread: stored, drawn at the idle.
    std::thread([&] { p.setParameter(kVolume, 0.0f); }).join();
    EXPECT_EQ(compare(capture(child), reference).count, 0) << "nothing drawn before the idle";
    p.dispatch(effEditIdle);
    const Difference moved = compare(capture(child), reference);
    EXPECT_GT(moved.count, 0);
    EXPECT_TRUE(moved.within(kVolumeKnob)) << moved;

    p.setParameter(kVolume, 0.8f);
    p.dispatch(effEditIdle);
    EXPECT_EQ(compare(capture(child), reference).count, 0);
}

TEST_F(EditorWindow, ClosesAndReopensTwentyTimes) {
    Instance& p = plugin();
    for (int round = 0; round < 20; ++round) {
        const HWND child = open(p);
        ASSERT_NE(child, nullptr) << "round " << round;
        p.dispatch(effEditClose);
        EXPECT_FALSE(IsWindow(child)) << "round " << round << ": the child window goes with the editor";
        pumpMessages();
    }
    const HWND child = open(p);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(compare(capture(child), reference).count, 0);
}

TEST_F(EditorWindow, TheHostDestroyingItsWindowFirstDoesNotCrash) {
    Instance& p = plugin();
    ASSERT_NE(open(p), nullptr);
    DestroyWindow(hostWindow);
    idle(p, 3);
    p.dispatch(effEditClose);
    // A handle whose window is gone: the editor answers that it did not open.
    EXPECT_EQ(p.dispatch(effEditOpen, 0, 0, hostWindow), 0);
    idle(p);
    p.dispatch(effEditClose);

    // Also in the middle of a drag, at the host's idle from inside the editor's loop: the drag
    // ends, with its end edit.
    hostWindow = createHostWindow();
    ASSERT_NE(open(p), nullptr);
    host.clearRecords();
    std::atomic<bool> pressed{false};
    onHostIdle = [&] {
        if (pressed && IsWindow(hostWindow)) DestroyWindow(hostWindow);
    };
    whileIdling(p, [&](User& user) {
        user.moveTo(kVolumeCentre);
        user.button(true);
        user.moveTo({kVolumeCentre.x, kVolumeCentre.y - 10});
        pressed = true;
        Sleep(300);
        user.button(false);
    });
    onHostIdle = nullptr;
    EXPECT_FALSE(IsWindow(hostWindow));
    {
        std::lock_guard<std::mutex> guard(host.lock);
        EXPECT_EQ(host.edits, (std::vector<std::string>{"begin 0", "end 0"}));
    }
    p.dispatch(effEditClose);

    hostWindow = createHostWindow();
    const HWND child = open(p);
    ASSERT_NE(child, nullptr);
    p.setParameter(kVolume, 0.8f);
    idle(p);
    EXPECT_EQ(compare(capture(child), reference).count, 0) << "a working editor afterwards";
}

// The host destroys the whole instance at its idle from inside the drag loop: the drag ends, the
// host hears nothing more, and the editor's window goes with the instance once the drag's
// window message has returned.
TEST_F(EditorWindow, TheHostDestroyingTheInstanceDuringADragDoesNotCrash) {
    Instance& p = plugin();
    ASSERT_NE(open(p), nullptr);
    host.clearRecords();
    std::atomic<bool> pressed{false}, done{false};
    bool closed = false;
    std::vector<std::string> editsAtClose;
    onHostIdle = [&] {
        if (!pressed || closed) return;
        closed = true;
        p.dispatch(effClose);
        std::lock_guard<std::mutex> guard(host.lock);
        editsAtClose = host.edits;
    };
    std::thread hand([&] {
        User user(hostWindow);
        Sleep(100);
        user.moveTo(kVolumeCentre);
        user.button(true);
        user.moveTo({kVolumeCentre.x, kVolumeCentre.y - 10});
        pressed = true;
        Sleep(300);
        user.button(false);
        Sleep(100);
        done = true;
    });
    while (!done) {
        pumpMessages();
        if (!closed) p.dispatch(effEditIdle);
        Sleep(5);
    }
    hand.join();
    pumpMessages();
    onHostIdle = nullptr;
    ASSERT_TRUE(closed);
    p.effect = nullptr;  // the host's effClose destroyed it
    EXPECT_EQ(editsAtClose, (std::vector<std::string>{"begin 0"}));
    {
        std::lock_guard<std::mutex> guard(host.lock);
        EXPECT_EQ(host.edits, editsAtClose) << "nothing reached the host after its effClose";
    }
    EXPECT_EQ(FindWindowExA(hostWindow, nullptr, nullptr, nullptr), nullptr) << "the editor's window is gone";

    // A new instance opens its editor as usual.
    instances.clear();
    Instance& again = plugin();
    const HWND child = open(again);
    ASSERT_NE(child, nullptr);
    again.setParameter(kVolume, 0.8f);
    idle(again);
    EXPECT_EQ(compare(capture(child), reference).count, 0);
}

TEST_F(EditorWindow, TheDllIsFreedAndLoadedAgainWithTheEditorOpenedEachTime) {
    prepare();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Instance& p = plugin();
        const HWND child = open(p);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(compare(capture(child), reference).count, 0);
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(child, GWLP_HINSTANCE));
        p.dispatch(effEditClose);
        p.close();
        instances.clear();
        loaded.close();
        ASSERT_EQ(GetModuleHandleA(library.string().c_str()), nullptr);
        WNDCLASSEXA left{};
        left.cbSize = sizeof(left);
        EXPECT_FALSE(GetClassInfoExA(instance, className, &left)) << "the window class goes with the DLL";
    }
}

#if !defined(_WIN64)
// The window procedure and the editor's entries on stacks 4, 8 and 12 bytes off the 16-byte
// boundary, as a 32-bit host's message loop may call them.
TEST_F(EditorWindow, WindowProcedureAndEditorEntriesWorkOnAMisalignedStack) {
    Instance& p = plugin();
    for (int32_t offset : {4, 8, 12}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        auto dispatch = [&](VstInt32 opcode, void* ptr) {
            const uint32_t words[] = {word(p.effect),     word(opcode), word(VstInt32{0}),
                                      word(VstIntPtr{0}), word(ptr),    word(0.0f)};
            return misalignedCall(reinterpret_cast<void*>(p.effect->dispatcher), words, 6, offset);
        };
        p.setParameter(kVolume, 0.5f);
        ASSERT_EQ(dispatch(effEditOpen, hostWindow), 1u);
        const HWND child = FindWindowExA(hostWindow, nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        pumpMessages();
        dispatch(effEditIdle, nullptr);

        const void* procedure = reinterpret_cast<void*>(GetWindowLongPtrA(child, GWLP_WNDPROC));
        auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
            const uint32_t words[] = {word(child), word(message), word(wParam), word(lParam)};
            return misalignedCall(procedure, words, 4, offset);
        };
        // One notch of the wheel up over Volume: 0.5 + 0.1.
        POINT at = kVolumeCentre;
        ClientToScreen(child, &at);
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(at.x, at.y));
        EXPECT_FLOAT_EQ(p.getParameter(kVolume), 0.6f);
        InvalidateRect(child, nullptr, FALSE);
        send(WM_PAINT, 0, 0);
        dispatch(effEditIdle, nullptr);
        p.setParameter(kVolume, 0.8f);
        dispatch(effEditIdle, nullptr);
        EXPECT_EQ(compare(capture(child), reference).count, 0);
        dispatch(effEditClose, nullptr);
        EXPECT_FALSE(IsWindow(child));
    }
}

#endif

}  // namespace
