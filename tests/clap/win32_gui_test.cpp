// Brisklet.clap's editor in a Win32 host's window, under Wine with an X display: a 400 x 100 child
// of the host's window, the same pixels as Brisklet.dll's editor opened by a VST 2 host, gone
// when the host destroys it; a real pointer drag reaches the host as gestures around values.
// Without a display these tests skip; scripts/test-windows-editor.sh runs them under Xvfb (ctest
// label display).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/clap/ClapHost.h"
#include "tests/support/PanelPixels.h"
#include "tests/support/TempFolder.h"
#include "tests/windows/Win32Host.h"
#include "tools/PluginHost.h"

namespace fs = std::filesystem;
using namespace win32host;

namespace {

// Opens the plug-in's editor inside a Win32 window and checks what a user sees and what the host
// is told. The fixture loads the library, creates one instance and makes two host windows, one for
// this editor and one for the VST 2 reference. A test then creates the editor, gives it its
// parent, keeps the message loop turning so that the panel can paint and react, and destroys it
// before the windows go. Pixels are compared through capture, and pointer actions are judged by
// the events the host received.
constexpr int kWidth = 400, kHeight = 100;
using support::capture;
using support::differing;
using support::Pixels;

// Reports a failure but still returns the null handle, which TearDown has to tolerate.
HWND createHostWindow(int y) {
    HWND window = support::createHostWindow(40, y);
    EXPECT_NE(window, nullptr);
    return window;
}

class Win32Gui : public ::testing::Test {
protected:
    // Skipping comes before anything is built. TearDown runs even then, so it must cope with null
    // pointers, null windows and an empty previousFolder.
    void SetUp() override {
        char display[256];
        // A result of 0 means the variable is missing or empty. A value too long for the buffer
        // still gives a nonzero length, so the text itself does not matter.
        if (!GetEnvironmentVariableA("DISPLAY", display, sizeof display))
            GTEST_SKIP() << "no X display: the display stage runs these tests under Xvfb";
        fs::copy_file(BRISKLET_CLAP_FILE, folder.file("Brisklet.clap"));
        vst2 = folder.file(fs::path(BRISKLET_VST2_FILE).filename().string());
        fs::copy_file(BRISKLET_VST2_FILE, vst2);
        previousFolder = fs::current_path();
        fs::current_path(folder.path);
        library = std::make_unique<claphost::Library>(folder.file("Brisklet.clap"));
        ASSERT_NE(library->entry, nullptr) << library->error;
        host = std::make_unique<claphost::Host>(*library);
        ASSERT_TRUE(host->create());
        clapWindow = createHostWindow(40);
        vstWindow = createHostWindow(200);
    }
    void TearDown() override {
        // The instance goes before the library, because destroying it runs code from the library.
        host.reset();
        library.reset();
        for (HWND w : {clapWindow, vstWindow})
            if (w && IsWindow(w)) DestroyWindow(w);
        if (!previousFolder.empty()) fs::current_path(previousFolder);
    }

    support::TempFolder folder;
    std::string vst2;
    fs::path previousFolder;
    // Declared before host, so the members' own destruction keeps the order that TearDown uses.
    std::unique_ptr<claphost::Library> library;
    std::unique_ptr<claphost::Host> host;
    HWND clapWindow = nullptr, vstWindow = nullptr;
};

TEST_F(Win32Gui, PanelIsAChildOfTheHostsWindowWithTheVst2EditorsPixels) {
    const auto* gui = host->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    // The last argument asks for an embedded panel, not a floating one. X11 must be refused below
    // although an X display is there, because the editor here is a Win32 window.
    ASSERT_TRUE(gui->is_api_supported(host->plugin, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui->is_api_supported(host->plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->create(host->plugin, CLAP_WINDOW_API_WIN32, false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(host->plugin, &w, &h));
    EXPECT_EQ(w, 400u);
    EXPECT_EQ(h, 100u);
    clap_window_t parent{CLAP_WINDOW_API_WIN32, {}};
    parent.win32 = clapWindow;
    ASSERT_TRUE(gui->set_parent(host->plugin, &parent));
    ASSERT_TRUE(gui->show(host->plugin));
    host->pump(100);
    pumpMessages(20);
    // With neither class nor title given, this finds the first child of any kind, which works
    // because the host window has no other children.
    const HWND child = FindWindowExA(clapWindow, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right - client.left, kWidth);
    EXPECT_EQ(client.bottom - client.top, kHeight);

    std::string error;
    std::unique_ptr<PluginHost> reference = PluginHost::load(vst2, error);
    ASSERT_NE(reference, nullptr) << error;
    ASSERT_EQ(reference->dispatch(effEditOpen, 0, 0, vstWindow), 1);
    // The reference editor needs both messages and idle calls, so it gets twenty rounds of them to
    // finish painting before it is captured.
    for (int i = 0; i < 20; ++i) {
        pumpMessages();
        reference->dispatch(effEditIdle);
    }
    const HWND referenceChild = FindWindowExA(vstWindow, nullptr, nullptr, nullptr);
    ASSERT_NE(referenceChild, nullptr);
    const Pixels shown = capture(child);
    // More than 10000 of the 40000 pixels must differ from the first one. Without this, two blank
    // windows would pass the comparison below.
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [&](uint32_t p) { return p != shown.front(); }), kWidth * kHeight / 4)
        << "a drawn panel, not a blank window";
    EXPECT_EQ(differing(shown, capture(referenceChild)), 0u);
    // The reference closes its editor while its host window still exists; TearDown destroys that
    // window later.
    reference->dispatch(effEditClose);

    gui->destroy(host->plugin);
    pumpMessages(5);
    EXPECT_EQ(FindWindowExA(clapWindow, nullptr, nullptr, nullptr), nullptr);
}

// A real pointer drag on the panel reaches the host as a gesture around the values, through the
// flush the plug-in asks for at the host's timer while nothing is processed.
TEST_F(Win32Gui, ARealPointerDragReachesTheHostAsGestureBeginValuesAndGestureEnd) {
    const auto* gui = host->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_TRUE(gui->create(host->plugin, CLAP_WINDOW_API_WIN32, false));
    clap_window_t parent{CLAP_WINDOW_API_WIN32, {}};
    parent.win32 = clapWindow;
    ASSERT_TRUE(gui->set_parent(host->plugin, &parent));
    ASSERT_TRUE(gui->show(host->plugin));
    pumpMessages(10);
    ASSERT_NE(FindWindowExA(clapWindow, nullptr, nullptr, nullptr), nullptr);

    // The first lambda is the host's idle work, both window messages and the host's own timers,
    // and the second is what the user does meanwhile.
    idleWhile(
        [&] {
            pumpMessages();
            host->pump(10);
        },
        [](User& user) { user.dragPanLeftThenClickSync(); }, clapWindow);
    // Checked before the flush below, so that the request is known to come from the plug-in.
    EXPECT_GT(host->flushRequests, 0);
    const auto* params = host->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    params->flush(host->plugin, host->events.input(), &host->out.list);
    const auto& told = host->out.received;
    // Gives the position of the first matching event, or -1. The result is signed so that a
    // missing event compares as less than any position.
    const auto at = [&](uint16_t type, clap_id param) {
        for (size_t i = 0; i < told.size(); ++i)
            if (told[i].type == type && told[i].param == param) return static_cast<long>(i);
        return -1L;
    };
    constexpr clap_id kPan = 1, kLfo1Sync = 18;
    // Has to stop the test on failure: with -1 for the missing begin, a value at position 0 would
    // pass the order check below.
    ASSERT_GE(at(CLAP_EVENT_PARAM_GESTURE_BEGIN, kPan), 0);
    EXPECT_GT(at(CLAP_EVENT_PARAM_VALUE, kPan), at(CLAP_EVENT_PARAM_GESTURE_BEGIN, kPan));
    EXPECT_GT(at(CLAP_EVENT_PARAM_GESTURE_END, kPan), at(CLAP_EVENT_PARAM_VALUE, kPan));
    ASSERT_GE(at(CLAP_EVENT_PARAM_VALUE, kLfo1Sync), 0);
    EXPECT_EQ(told[at(CLAP_EVENT_PARAM_VALUE, kLfo1Sync)].value, 1.0) << "the toggle's step";
    // Starts at a value the drag does not produce, so a get_value that writes nothing is noticed.
    double pan = 1;
    params->get_value(host->plugin, kPan, &pan);
    EXPECT_NEAR(pan, 0.25, 1e-5) << "50 pixels left of the middle";
    // Looks at the first Pan value in the list, which must already be the final one: no
    // intermediate position of the drag may stand before it.
    EXPECT_EQ(told[at(CLAP_EVENT_PARAM_VALUE, kPan)].value, pan);
    EXPECT_EQ(GetCapture(), nullptr) << "no capture left after the drag";
    gui->destroy(host->plugin);
}

// A Windows host need not offer timer-support: the panel still follows the host's values, and a
// drag still asks the host for the flush that tells it.
TEST_F(Win32Gui, WithoutTheHostsTimersThePanelFollowsTheHostAndDragsAskForAFlush) {
    // The fixture's instance goes first, so that two are never alive together. offerTimers must be
    // set before create, where the plug-in may ask for the host's extensions.
    host.reset();
    host = std::make_unique<claphost::Host>(*library);
    host->offerTimers = false;
    ASSERT_TRUE(host->create());
    const auto* gui = host->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_TRUE(gui->create(host->plugin, CLAP_WINDOW_API_WIN32, false));
    clap_window_t parent{CLAP_WINDOW_API_WIN32, {}};
    parent.win32 = clapWindow;
    ASSERT_TRUE(gui->set_parent(host->plugin, &parent));
    pumpMessages(10);
    const HWND child = FindWindowExA(clapWindow, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // Taken before the Volume change, since it is what the later captures are compared with.
    const Pixels atRest = capture(child);

    host->events.add(claphost::paramValue(0, 0, 0.0));  // Volume
    const auto* params = host->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    params->flush(host->plugin, host->events.input(), &host->out.list);
    size_t moved = 0;
    // Stops at the first changed pixel, so the test depends on no fixed redraw delay; after 200
    // turns without a change it gives up and fails.
    for (int turn = 0; turn < 200 && moved == 0; ++turn) {
        pumpMessages();
        moved = differing(capture(child), atRest);
    }
    EXPECT_GT(moved, 0u) << "the knob moved with the host's value";

    // Unlike in the drag test above, the idle work is just window messages, with no host pump. The
    // flush earlier in this test was the host's own doing, so the request counted below must come
    // from the plug-in.
    idleWhile([] { pumpMessages(); }, [](User& user) { user.dragPanLeftThenClickSync(); }, clapWindow);
    EXPECT_GT(host->flushRequests, 0);
    gui->destroy(host->plugin);
}

}  // namespace
