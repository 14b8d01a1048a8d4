// End to end: a test host loads the built plug-in, opens its editor in a window on a private
// Xvfb server, and real pointer events (XTest) drag a knob and click the toggle.
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/vst2/aeffect.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestHost.h"
#include "tools/HostWindow.h"

namespace {

using namespace std::chrono_literals;

// Parameter numbers as the built plug-in counts them. The edit records spell them out too: "begin
// 1" is about kPan.
enum { kPan = 1, kLfo1Sync = 18 };

// What the host was told; every plug-in of this test talks to it.
support::TestHost& hostLog = []() -> support::TestHost& {
    // Set up before main() runs, so the callback has a host to report to before a plug-in is
    // created. Both tests write into this one log, hence the clearRecords() in the second.
    static support::TestHost log;
    support::activeHost = &log;
    return log;
}();

// Has no destructor: each test ends with effClose and then dlclose itself, in that order.
struct Plugin {
    void* library = nullptr;
    AEffect* effect = nullptr;
    // Sends 0 as the float argument; a call that needs it, such as setting the editor's scale,
    // goes to effect->dispatcher directly.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0);
    }
};

// The host's GUI loop: idles the editor and handles the host window's events.
void idleWhile(Plugin& plugin, HostWindow& window, const std::function<void()>& actions) {
    // The first function is the repeated idle step, the second the pointer work that goes on
    // meanwhile. Without the idling the editor would not get to handle the events.
    support::idleWhile(
        [&] {
            plugin.dispatch(effEditIdle);
            window.handleEvents();
        },
        actions);
}

TEST(EditorInXvfb, DragAKnobAndClickTheToggle) {
    const std::string program = support::findXvfb();
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const support::ScopedVariable own("BRISKLET_SCALE", nullptr), gtk("GDK_SCALE", nullptr),
        qt("QT_SCALE_FACTOR", nullptr);  // at 1x whatever the desktop the test runs on
    // Xlib requires this before its other calls when several threads use it.
    XInitThreads();
    support::Xvfb server(program);
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    // XOpenDisplay(nullptr) reads DISPLAY, so this has to be set before any connection is opened,
    // or the test would reach for the desktop's own server.
    setenv("DISPLAY", server.display.c_str(), 1);
    // A short connection to make sure that the server offers XTest, without which no pointer event
    // could be sent.
    Display* probe = XOpenDisplay(nullptr);
    ASSERT_NE(probe, nullptr);
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(probe, &event, &error, &major, &minor));
    XCloseDisplay(probe);

    Plugin plugin;
    // RTLD_NOW makes a missing symbol fail here, with dlerror() to explain it, and not later in
    // the middle of a call.
    plugin.library = dlopen(BRISKLET_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin.library, nullptr) << dlerror();
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(plugin.library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    plugin.effect = entry(support::hostCallback);
    ASSERT_NE(plugin.effect, nullptr);
    ASSERT_TRUE(plugin.effect->flags & effFlagsHasEditor);

    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    ASSERT_EQ(width, 400);
    ASSERT_EQ(height, 100);
    std::string problem;
    auto window = HostWindow::create(width, height, "editor test", problem);
    ASSERT_NE(window, nullptr) << problem;

    // Puts the knob at a known middle before the editor opens, so the drag has a fixed start for
    // the 0.25 expected below.
    plugin.effect->setParameter(plugin.effect, kPan, 0.5f);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, window->systemWindow()), 1);
    idleWhile(plugin, *window, [&] { support::dragPanLeftThenClickSync(window->id()); });

    {
        // The lock is held only for this block and is released before the plug-in is called again,
        // as a call into it may come back to the host.
        std::lock_guard<std::mutex> guard(hostLog.lock);
        // Guards front() and back(), and a complete drag gives at least a begin and an end.
        ASSERT_GE(hostLog.edits.size(), 2u);
        EXPECT_EQ(hostLog.edits.front(), "begin 1");
        EXPECT_EQ(hostLog.edits.back(), "end 1");
        std::vector<support::TestHost::Automation> pan, sync;
        // Everything that is not Pan lands in sync, so a change reported for an unrelated
        // parameter fails the size check below.
        for (auto& a : hostLog.automated) (a.index == kPan ? pan : sync).push_back(a);
        ASSERT_FALSE(pan.empty());
        EXPECT_NEAR(pan.back().value, 0.25f, 1e-5f);
        for (size_t i = 1; i < pan.size(); ++i) EXPECT_LT(pan[i].value, pan[i - 1].value) << "moving left lowers";
        ASSERT_EQ(sync.size(), 1u);
        EXPECT_EQ(sync[0].index, kLfo1Sync);
        EXPECT_EQ(sync[0].value, 1.0f);
    }
    // The host's record and the plug-in's own value are separate, so both are checked.
    EXPECT_NEAR(plugin.effect->getParameter(plugin.effect, kPan), 0.25f, 1e-5f);
    EXPECT_EQ(plugin.effect->getParameter(plugin.effect, kLfo1Sync), 1.0f);

    // Closing and opening again, many times, leaves a working editor.
    plugin.dispatch(effEditClose);
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, window->systemWindow()), 1);
        plugin.dispatch(effEditIdle);
        plugin.dispatch(effEditClose);
    }
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, window->systemWindow()), 1);
    idleWhile(plugin, *window, [&] {
        support::PointerUser user(window->id());
        // Gives the newly opened editor time to appear before the first event; the pause at the
        // end lets the release be handled before the idling stops.
        std::this_thread::sleep_for(100ms);
        user.moveTo(65, 70);
        user.button(true);
        user.button(false);
        std::this_thread::sleep_for(200ms);
    });
    // The first part left the toggle at 1, so 0 shows that the reopened editor still receives
    // clicks.
    EXPECT_EQ(plugin.effect->getParameter(plugin.effect, kLfo1Sync), 0.0f);
    plugin.dispatch(effEditClose);

    // The order matters: the effect's code lives in the library, so dlclose comes last, after the
    // effect and the window are gone.
    plugin.dispatch(effClose);
    window.reset();
    dlclose(plugin.library);
}

// The size of the editor's own window inside the host's.
std::pair<int, int> childSize(unsigned long hostWindow) {
    // Uses a connection of its own and so sees the size the server holds, not what the editor
    // believes.
    Display* display = XOpenDisplay(nullptr);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::pair<int, int> size{0, 0};
    // Exactly one child is expected; with none or several, or if a query fails, the result stays 0
    // x 0 and the caller's comparison fails.
    if (XQueryTree(display, hostWindow, &root, &parent, &children, &count) && count == 1) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[0], &attributes)) size = {attributes.width, attributes.height};
    }
    if (children) XFree(children);
    XCloseDisplay(display);
    return size;
}

// Xft.dpi 192 on the server, as a desktop at 200 % sets it: the editor opens at 2x, 800 x 200 in
// the host's window, and the same drag on the panel (twice the pixels) gives the same values as at
// 1x. A host's scale then wins, and an open editor asks the host to size its window anew.
TEST(EditorInXvfb, XftDpiOf192OpensThePanelAt2x) {
    const std::string program = support::findXvfb();
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const support::ScopedVariable own("BRISKLET_SCALE", nullptr), gtk("GDK_SCALE", nullptr),
        qt("QT_SCALE_FACTOR", nullptr);
    XInitThreads();
    // The screen is chosen large enough for the 800 x 200 window.
    support::Xvfb server(program, "1024x768x24");
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display.c_str(), 1);
    {  // What xrdb does: the resources on the root window.
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t192\n";
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources), sizeof resources - 1);
        // Closing also sends the pending request, so the property is in place before the plug-in
        // looks for it.
        XCloseDisplay(display);
    }
    // Drops what the first test recorded, as the check for an empty sizeWindow relies on a fresh
    // log.
    hostLog.clearRecords();

    Plugin plugin;
    plugin.library = dlopen(BRISKLET_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin.library, nullptr) << dlerror();
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(plugin.library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    plugin.effect = entry(support::hostCallback);
    ASSERT_NE(plugin.effect, nullptr);

    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    // The doubled size must be reported before the editor opens, because the host makes its window
    // from it.
    ASSERT_EQ(rect->right - rect->left, 800);
    ASSERT_EQ(rect->bottom - rect->top, 200);
    std::string problem;
    auto window = HostWindow::create(800, 200, "editor test at 2x", problem);
    ASSERT_NE(window, nullptr) << problem;
    plugin.effect->setParameter(plugin.effect, kPan, 0.5f);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, window->systemWindow()), 1);
    EXPECT_EQ(childSize(window->id()), std::make_pair(800, 200));
    idleWhile(plugin, *window, [&] { support::dragPanLeftThenClickSync(window->id(), 2); });
    EXPECT_NEAR(plugin.effect->getParameter(plugin.effect, kPan), 0.25f, 1e-5f) << "as the same drag at 1x";
    EXPECT_EQ(plugin.effect->getParameter(plugin.effect, kLfo1Sync), 1.0f);
    // The window already had the right size, so opening at 2x must not ask for another one.
    EXPECT_TRUE(hostLog.sizeWindow.empty());

    // Here the float argument carries the scale, 1.5, and the answer 1 means that it was accepted.
    EXPECT_EQ(plugin.effect->dispatcher(plugin.effect, effVendorSpecific, kVendorEditorScale, kVendorEditorScaleValue,
                                        nullptr, 1.5f),
              1);
    {
        std::lock_guard<std::mutex> guard(hostLog.lock);
        // Exactly one request, for 400 x 1.5 by 100 x 1.5.
        EXPECT_EQ(hostLog.sizeWindow, (std::vector<std::pair<int, int>>{{600, 150}}));
    }
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, 600);
    // The editor's own window has followed already, before the next idle.
    EXPECT_EQ(childSize(window->id()), std::make_pair(600, 150));
    plugin.dispatch(effEditIdle);
    plugin.dispatch(effEditClose);

    plugin.dispatch(effClose);
    window.reset();
    dlclose(plugin.library);
}

}  // namespace
