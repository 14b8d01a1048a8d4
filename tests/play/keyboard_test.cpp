// The computer keyboard as a piano: play's window on a private Xvfb server, keys pressed through
// XTest while the pointer is over the editor, the sound recorded by a JACK client.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None, Bool, Status) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <filesystem>

#include "JackRig.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Xvfb.h"

namespace {

using namespace std::chrono_literals;
using rig::kRate;

double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The strongest frequency from 100 to 1000 Hz in a quarter second of s from `from`, to 0.5 Hz.
double dominantHz(const std::vector<float>& s, size_t from) { return rig::dominantHz(s, from, kRate / 4, 0.5); }

// The top-level window whose title begins with prefix, and that title.
Window findWindow(Display* display, const std::string& prefix, std::string& title) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string(name).rfind(prefix, 0) == 0) {
                found = children[i];
                title = name;
            }
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

TEST(PlayKeyboard, KeysInTheWindowPlayTheMappedNotesAndStepThePrograms) {
    const std::string xvfb = support::findXvfb();
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is not installed (Debian package xvfb)";
    support::TempFolder folder;
    const std::string plugin = folder.file("Brisklet.so");
    std::filesystem::copy_file(BRISKLET_PLUGIN, plugin);
    support::Xvfb x(xvfb);
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    // A server that waits for every client each cycle, so no block of the notes is lost.
    rig::JackServer server(folder.path.string(), rig::Graph::Synchronous);
    ASSERT_TRUE(server.ready) << rig::readFile(server.log);
    rig::TestClient client(server.name, 12);
    ASSERT_TRUE(client.ok());
    rig::Play play(
        {"--audio", "jack", "--device", rig::TestClient::kName, "--buffer", "64", "--midi", "none", "--plugin", plugin},
        folder.path.string(), server.name, {"DISPLAY=" + x.display});

    Display* display = XOpenDisplay(x.display.c_str());
    ASSERT_NE(display, nullptr);
    std::string title;
    Window window = 0;
    for (int i = 0; i < 500 && !(window && client.connected()); ++i) {
        window = findWindow(display, "Brisklet - ", title);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(window, 0u) << play.output();
    EXPECT_EQ(title, "Brisklet - 0 Default");
    // The focus on the window, the pointer over the editor's Volume knob.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    int rootX, rootY;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 20, 60, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);

    auto key = [&](KeySym keysym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down, CurrentTime);
        XSync(display, False);
    };
    client.record();
    const struct {
        KeySym before;  // pressed and released first (0: none)
        KeySym key;
        int note;
    } cases[] = {{0, XK_z, 60}, {0, XK_q, 72}, {0, XK_j, 70}, {XK_F1, XK_e, 64}, {XK_F2, XK_comma, 72}};
    for (const auto& c : cases) {
        if (c.before) {
            key(c.before, true);
            key(c.before, false);
        }
        key(c.key, true);
        std::this_thread::sleep_for(300ms);
        const int64_t mark = client.now() - client.firstFrame();
        std::this_thread::sleep_for(400ms);
        key(c.key, false);
        std::this_thread::sleep_for(600ms);  // the release dies away
        ASSERT_GT(mark, 0);
        EXPECT_NEAR(dominantHz(client.left, static_cast<size_t>(mark)), noteHz(c.note), 1.0) << "note " << c.note;
    }

    key(XK_Page_Up, true);
    key(XK_Page_Up, false);
    std::this_thread::sleep_for(300ms);
    findWindow(display, "Brisklet - ", title);
    EXPECT_EQ(title, "Brisklet - 1 Ethnic Voice");

    // Closing the window ends play, which closes the plug-in.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
    EXPECT_EQ(play.wait(10s), 0) << play.output();
    EXPECT_TRUE(std::filesystem::exists(folder.file("Brisklet.ini")));
    XCloseDisplay(display);
}

// The colour of one pixel of a window, as 0xRRGGBB.
unsigned long pixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

std::string textProperty(Display* display, Window window, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success && data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

// Whether two 0xRRGGBB colours differ by at most 2 in each channel (cairo's rounding).
bool sameColour(unsigned long a, unsigned long b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 2) return false;
    return true;
}

double rms(const std::vector<float>& s, size_t from, size_t length) {
    double sum = 0;
    for (size_t i = from; i < from + length && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(length));
}

TEST(PlayKeyboard, TheWindowNamesItselfAndItsStripShowsHeldNotesAndPlaysWithTheMouse) {
    const std::string xvfb = support::findXvfb();
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is not installed (Debian package xvfb)";
    support::TempFolder folder;
    const std::string plugin = folder.file("Brisklet.so");
    std::filesystem::copy_file(BRISKLET_PLUGIN, plugin);
    support::Xvfb x(xvfb);
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    rig::JackServer server(folder.path.string(), rig::Graph::Synchronous);
    ASSERT_TRUE(server.ready) << rig::readFile(server.log);
    rig::TestClient client(server.name, 8);
    ASSERT_TRUE(client.ok());
    rig::Play play({"--audio", "jack", "--device", rig::TestClient::kName, "--midi", rig::TestClient::kName,
                    "--plugin", plugin},
                   folder.path.string(), server.name, {"DISPLAY=" + x.display});
    Display* display = XOpenDisplay(x.display.c_str());
    ASSERT_NE(display, nullptr);
    std::string title;
    Window window = 0;
    for (int i = 0; i < 500 && !(window && client.connected() && play.said("Playing")); ++i) {
        window = findWindow(display, "Brisklet - ", title);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(window, 0u) << play.output();

    // What a desktop matches a launcher and shows a task by.
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display, window, &hint));
    EXPECT_STREQ(hint.res_name, "brisklet");
    EXPECT_STREQ(hint.res_class, "Brisklet");
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(textProperty(display, window, "_NET_WM_NAME"), title);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* icon = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 16, False, XA_CARDINAL,
                       &type, &format, &count, &after, &icon);
    ASSERT_NE(icon, nullptr);
    const auto* iconData = reinterpret_cast<const unsigned long*>(icon);
    EXPECT_EQ(count, 2 + iconData[0] * iconData[1]);
    EXPECT_EQ(iconData[0], 48u);
    XFree(icon);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 140) << "the panel and a strip of a tenth of its width";

    // A4 held from MIDI lights its white key (the 20th from C2; low on the key, below the blacks).
    constexpr unsigned long kHeld = 0xF28C26, kWhite = 0xEDEDE5;
    const int whiteKey = 400 / 36;
    auto keyPixel = [&](int whiteIndex) { return pixelAt(display, window, whiteIndex * whiteKey + 5, 132); };
    const int64_t start = client.now();
    client.schedule(start + kRate / 10, 0x90, 69, 100);
    client.schedule(start + kRate / 2, 0x80, 69, 0);
    std::this_thread::sleep_for(250ms);
    EXPECT_PRED2(sameColour, keyPixel(19), kHeld);
    EXPECT_PRED2(sameColour, keyPixel(18), kWhite);
    std::this_thread::sleep_for(600ms);
    EXPECT_PRED2(sameColour, keyPixel(19), kWhite);

    // The mouse on A3 (the 13th white key) plays it; leaving the strip with the button down ends it.
    auto moveTo = [&](int wx, int wy) {
        int rootX, rootY;
        Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), wx, wy, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
        XSync(display, False);
    };
    client.record();
    moveTo(12 * whiteKey + 5, 132);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(300ms);
    EXPECT_PRED2(sameColour, keyPixel(12), kHeld);
    const int64_t mark = client.now() - client.firstFrame();
    std::this_thread::sleep_for(400ms);
    moveTo(200, 300);  // below the window, the button still down
    std::this_thread::sleep_for(1500ms);
    const int64_t after1500 = client.now() - client.firstFrame();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    EXPECT_PRED2(sameColour, keyPixel(12), kWhite) << "the note hangs";
    ASSERT_GT(mark, 0);
    EXPECT_NEAR(dominantHz(client.left, static_cast<size_t>(mark)), noteHz(57), 1.0);
    const double playing = rms(client.left, static_cast<size_t>(mark), kRate / 4);
    EXPECT_LT(rms(client.left, static_cast<size_t>(after1500 - kRate / 4), kRate / 4), playing / 100)
        << "still sounding after the pointer left";

    // Ctrl+S keeps the current program as a program file in the data folder, and says where.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    for (const auto& [keysym, down] : {std::pair{XK_Control_L, true}, {XK_s, true}, {XK_s, false}, {XK_Control_L, false}})
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down, CurrentTime);
    XSync(display, False);
    const std::string saved = folder.file("data") + "/Brisklet/programs/Default.fxp";
    for (int i = 0; i < 100 && !play.said("Saved"); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(play.said("Saved program 0 \"Default\" in " + saved)) << play.output();
    EXPECT_EQ(std::filesystem::file_size(saved), 56u + 4 * 29);
    EXPECT_EQ(play.stop(), 0) << play.output();
    XCloseDisplay(display);
}

}  // namespace
