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
double dominantHz(const std::vector<float>& s, size_t from) {
    const size_t length = kRate / 4;
    if (from + length > s.size()) return 0;
    double best = 0, bestHz = 0;
    for (double hz = 100; hz <= 1000; hz += 0.5) {
        double re = 0, im = 0;
        for (size_t i = 0; i < length; ++i) {
            const double phase = 2 * M_PI * hz * static_cast<double>(i) / kRate;
            re += s[from + i] * std::cos(phase);
            im += s[from + i] * std::sin(phase);
        }
        if (std::hypot(re, im) > best) best = std::hypot(re, im), bestHz = hz;
    }
    return bestHz;
}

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

}  // namespace
