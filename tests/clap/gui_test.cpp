// Brisklet.clap's editor in our CLAP host's window on a private Xvfb server, driven by the host's
// timers or, without them, by the file descriptor the plug-in asks it to watch. The panel is
// compared pixel for pixel with the VST 2 editor's picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/clap/ClapHost.h"
#include "tests/support/PanelPixels.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempFolder.h"
#include "tools/HostWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = support::kPanelWidth, kHeight = support::kPanelHeight;
using support::differing;
using support::Pixels;

// The VST 2 editor's picture at the default program, with one parameter set (index < 0: none).
Pixels editorPicture(const std::string& library, int index = -1, float value = 0) {
    return support::vst2EditorPicture(library, index >= 0 ? support::Values{{index, value}} : support::Values{});
}

class Gui : public testing::Test {
protected:
    static void SetUpTestSuite() { xserver.start(); }
    static void TearDownTestSuite() { xserver.stop(); }

    void SetUp() override {
        if (!xserver.installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        ASSERT_TRUE(xserver.running()) << "Xvfb did not start";
        fs::copy_file(BRISKLET_CLAP_FILE, folder.file("Brisklet.clap"));
        fs::copy_file(BRISKLET_VST2_FILE, folder.file("Brisklet.so"));
        previousFolder = fs::current_path();
        fs::current_path(folder.path);
        std::string error;
        window = HostWindow::create(kWidth, kHeight, "CLAP editor test", error);
        ASSERT_NE(window, nullptr) << error;
        library = std::make_unique<claphost::Library>(folder.file("Brisklet.clap"));
        ASSERT_NE(library->entry, nullptr) << library->error;
        host = std::make_unique<claphost::Host>(*library);
    }
    void TearDown() override {
        host.reset();
        library.reset();
        window.reset();
        if (!previousFolder.empty()) fs::current_path(previousFolder);
    }

    const clap_plugin_gui_t* gui() { return host->extension<clap_plugin_gui_t>(CLAP_EXT_GUI); }

    // The order a host opens an editor in.
    bool openEditor() {
        const clap_plugin_gui_t* g = gui();
        if (g == nullptr || !g->is_api_supported(host->plugin, CLAP_WINDOW_API_X11, false)) return false;
        if (!g->create(host->plugin, CLAP_WINDOW_API_X11, false)) return false;
        g->set_scale(host->plugin, 1.0);
        uint32_t w = 0, h = 0;
        if (g->can_resize(host->plugin) || !g->get_size(host->plugin, &w, &h) || w != kWidth || h != kHeight) return false;
        clap_window_t parent{CLAP_WINDOW_API_X11, {}};
        parent.x11 = window->id();
        return g->set_parent(host->plugin, &parent) && g->show(host->plugin);
    }

    // The window's pixels once they equal `expected`, or as they are after a few seconds of the
    // host's main loop.
    Pixels pixelsWhenShowing(const Pixels& expected) {
        return support::pixelsWhenShowing(window->id(), expected, 150, [&] {
            host->pump(20);
            window->handleEvents();
        });
    }

    static inline support::SuiteXServer xserver;
    support::TempFolder folder;
    fs::path previousFolder;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<claphost::Library> library;
    std::unique_ptr<claphost::Host> host;
};

TEST_F(Gui, PanelEqualsTheVst2EditorsDrivenByTheHostsTimer) {
    ASSERT_TRUE(host->create());
    ASSERT_TRUE(openEditor());
    ASSERT_EQ(host->timers.size(), 1u);
    EXPECT_TRUE(host->fds.empty());
    const Pixels atRest = editorPicture(folder.file("Brisklet.so"));
    ASSERT_EQ(atRest.size(), size_t(kWidth * kHeight));
    EXPECT_EQ(differing(pixelsWhenShowing(atRest), atRest), 0u);

    // A value the host sets shows.
    host->events.add(claphost::paramValue(0, 7, 0.2));  // Vcf1Cutoff
    host->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->flush(host->plugin, host->events.input(), &host->out.list);
    const Pixels moved = editorPicture(folder.file("Brisklet.so"), 7, 0.2f);
    ASSERT_NE(differing(moved, atRest), 0u);
    EXPECT_EQ(differing(pixelsWhenShowing(moved), moved), 0u);

    gui()->destroy(host->plugin);
    EXPECT_TRUE(host->timers.empty());
}

// A drag on the panel reaches the host as a gesture around the values, through the flush it asks
// for while it is not processing.
TEST_F(Gui, DragsReachTheHostAsGesturesAndValues) {
    ASSERT_TRUE(host->create());
    ASSERT_TRUE(openEditor());
    const Pixels atRest = editorPicture(folder.file("Brisklet.so"));
    ASSERT_EQ(differing(pixelsWhenShowing(atRest), atRest), 0u);
    support::idleWhile([&] { host->pump(10); }, [&] { support::dragPanLeftThenClickSync(window->id()); });
    EXPECT_GT(host->flushRequests, 0);
    host->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->flush(host->plugin, host->events.input(), &host->out.list);
    const auto& told = host->out.received;
    const auto at = [&](uint16_t type, clap_id param) {
        for (size_t i = 0; i < told.size(); ++i)
            if (told[i].type == type && told[i].param == param) return static_cast<long>(i);
        return -1L;
    };
    constexpr clap_id kPan = 1, kLfo1Sync = 18;
    ASSERT_GE(at(CLAP_EVENT_PARAM_GESTURE_BEGIN, kPan), 0);
    EXPECT_GT(at(CLAP_EVENT_PARAM_VALUE, kPan), at(CLAP_EVENT_PARAM_GESTURE_BEGIN, kPan));
    EXPECT_GT(at(CLAP_EVENT_PARAM_GESTURE_END, kPan), at(CLAP_EVENT_PARAM_VALUE, kPan));
    ASSERT_GE(at(CLAP_EVENT_PARAM_VALUE, kLfo1Sync), 0);
    EXPECT_EQ(told[at(CLAP_EVENT_PARAM_VALUE, kLfo1Sync)].value, 1.0) << "the toggle's step";
    double pan = 1;
    host->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(host->plugin, kPan, &pan);
    EXPECT_LT(pan, 0.5);
    EXPECT_EQ(told[at(CLAP_EVENT_PARAM_VALUE, kPan)].value, pan);
}

TEST_F(Gui, HostsFdWatchDrivesThePanelWhereItHasNoTimers) {
    host->offerTimers = false;
    ASSERT_TRUE(host->create());
    ASSERT_TRUE(openEditor());
    ASSERT_EQ(host->fds.size(), 1u);
    const Pixels atRest = editorPicture(folder.file("Brisklet.so"));
    EXPECT_EQ(differing(pixelsWhenShowing(atRest), atRest), 0u);
    gui()->destroy(host->plugin);
    EXPECT_TRUE(host->fds.empty());
}

// set_scale goes to the instrument's editor scale: where the editor takes it, the size follows it
// with the panel's proportions; where not, the panel keeps 400 x 100. get_size, adjust_size and
// set_size agree either way.
TEST_F(Gui, SizeFollowsTheScaleTheEditorTakes) {
    ASSERT_TRUE(host->create());
    const clap_plugin_gui_t* g = gui();
    ASSERT_TRUE(g->create(host->plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(g->set_scale(host->plugin, 0));
    EXPECT_FALSE(g->set_scale(host->plugin, std::nan("")));
    const bool taken = g->set_scale(host->plugin, 2.0);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(g->get_size(host->plugin, &w, &h));
    EXPECT_EQ(w * 100, h * 400) << w << " x " << h;
    if (!taken) EXPECT_EQ(w, 400u);
    else EXPECT_GT(w, 400u);
    uint32_t aw = 1, ah = 1;
    ASSERT_TRUE(g->adjust_size(host->plugin, &aw, &ah));
    EXPECT_EQ(aw, w);
    EXPECT_EQ(ah, h);
    EXPECT_TRUE(g->set_size(host->plugin, w, h));
}

TEST_F(Gui, RefusesWhatItCannotDoAndKeepsItsOneSize) {
    host->offerTimers = false, host->offerFds = false;
    ASSERT_TRUE(host->create());
    const clap_plugin_gui_t* g = gui();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->create(host->plugin, CLAP_WINDOW_API_X11, false)) << "nothing would idle the editor";
    EXPECT_FALSE(g->is_api_supported(host->plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(g->is_api_supported(host->plugin, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(g->is_api_supported(host->plugin, CLAP_WINDOW_API_WAYLAND, false));
    EXPECT_FALSE(g->create(host->plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(g->get_preferred_api(host->plugin, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    uint32_t w = 0, h = 0;
    ASSERT_TRUE(g->get_size(host->plugin, &w, &h));
    EXPECT_EQ(w, 400u);
    EXPECT_EQ(h, 100u);
    w = 1000, h = 30;
    ASSERT_TRUE(g->adjust_size(host->plugin, &w, &h));
    EXPECT_EQ(w, 400u);
    EXPECT_EQ(h, 100u);
    EXPECT_TRUE(g->set_size(host->plugin, 400, 100));
    EXPECT_FALSE(g->set_size(host->plugin, 800, 200));
    EXPECT_FALSE(g->can_resize(host->plugin));
    clap_gui_resize_hints_t hints{};
    EXPECT_FALSE(g->get_resize_hints(host->plugin, &hints));

    // Without create, set_parent opens nothing; a second create is refused.
    clap_window_t parent{CLAP_WINDOW_API_X11, {}};
    parent.x11 = window->id();
    EXPECT_FALSE(g->set_parent(host->plugin, &parent));
    host->offerTimers = true;
    host->destroy();
    ASSERT_TRUE(host->create());
    g = gui();
    ASSERT_TRUE(g->create(host->plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(g->create(host->plugin, CLAP_WINDOW_API_X11, false));
    clap_window_t wrong{CLAP_WINDOW_API_WIN32, {}};
    wrong.ptr = &parent;
    EXPECT_FALSE(g->set_parent(host->plugin, &wrong));
    EXPECT_FALSE(g->set_parent(host->plugin, nullptr));
    ASSERT_TRUE(g->set_parent(host->plugin, &parent));
    EXPECT_FALSE(g->set_parent(host->plugin, &parent)) << "one panel at a time";
    host->pump(100);
    // Destroyed with its editor open: the plug-in closes it.
}

}  // namespace
