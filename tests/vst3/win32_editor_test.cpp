// The Windows bundle's editor in a Win32 host's window, under Wine with an X display: the
// view attached to the host's HWND opens a 400 x 100 child with the pixels of Brisklet.dll's
// editor, a timer of the host's window idles it (a host's automation shows without any call
// from the host), a real pointer drag reaches the test's component handler as begin, perform and
// end edit, and the child goes with the view. Without a display these tests skip;
// scripts/test-windows-editor.sh runs them under Xvfb (ctest label display).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/PanelPixels.h"
#include "tests/support/TempFolder.h"
#include "tests/vst3/Vst3Host.h"
#include "tests/windows/Win32Host.h"
#include "tools/PluginHost.h"

namespace fs = std::filesystem;
using namespace vst3host;
using namespace win32host;
using support::capture;
using support::differing;
using support::Pixels;

namespace {

enum { kVolume = 0, kPan = 1, kLfo1Sync = 18 };

HWND createHostWindow(int x, int y) {
    HWND window = support::createHostWindow(x, y);
    EXPECT_NE(window, nullptr);
    return window;
}

class Win32Editor : public ::testing::Test {
protected:
    void SetUp() override {
        char display[256];
        if (!GetEnvironmentVariableA("DISPLAY", display, sizeof display))
            GTEST_SKIP() << "no X display: the display stage runs these tests under Xvfb";
        fs::copy(BRISKLET_VST3_BUNDLE, folder.path / "Brisklet.vst3", fs::copy_options::recursive);
        fs::create_directories(folder.path / "vst2");
        fs::copy(BRISKLET_VST2_LIBRARY, folder.path / "vst2" / "Brisklet.dll");
        previousFolder = fs::current_path();
        fs::current_path(folder.path);  // debug.log lands here
        std::string error;
        module = Module::load((folder.path / "Brisklet.vst3/Contents" / BRISKLET_VST3_ARCH / "Brisklet.vst3").string(), error);
        ASSERT_NE(module, nullptr) << error;
        instance = Instance::create(*module, error);
        ASSERT_NE(instance, nullptr) << error;
        ASSERT_TRUE(instance->start(44100, 512));
        hostWindow = createHostWindow(40, 40);
    }
    void TearDown() override {
        if (view) view->release();
        instance.reset();
        module.reset();
        if (hostWindow && IsWindow(hostWindow)) DestroyWindow(hostWindow);
        if (!previousFolder.empty()) fs::current_path(previousFolder);
    }

    // Creates the view and attaches it to the host's window; the editor's child window, or null.
    HWND open() {
        view = instance->controller->createView("editor");
        if (view == nullptr) return nullptr;
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
        EXPECT_NE(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        ViewRect size{};
        EXPECT_EQ(view->getSize(&size), kResultOk);
        EXPECT_EQ(size.width(), 400);
        EXPECT_EQ(size.height(), 100);
        EXPECT_EQ(view->setFrame(&frame), kResultOk);
        if (view->attached(hostWindow, kPlatformTypeHWND) != kResultOk) return nullptr;
        pumpMessages(10);
        return FindWindowExA(hostWindow, nullptr, nullptr, nullptr);
    }

    // Brisklet.dll's editor at rest, opened by a VST 2 host in a window of its own.
    Pixels vst2Panel() {
        std::string error;
        std::unique_ptr<PluginHost> reference = PluginHost::load((folder.path / "vst2" / "Brisklet.dll").string(), error);
        EXPECT_NE(reference, nullptr) << error;
        if (reference == nullptr) return {};
        const HWND window = createHostWindow(40, 200);
        Pixels pixels;
        if (reference->dispatch(effEditOpen, 0, 0, window) == 1) {
            for (int i = 0; i < 20; ++i) {
                pumpMessages();
                reference->dispatch(effEditIdle);
            }
            if (const HWND child = FindWindowExA(window, nullptr, nullptr, nullptr)) pixels = capture(child);
            reference->dispatch(effEditClose);
        }
        DestroyWindow(window);
        return pixels;
    }

    support::TempFolder folder{"brisklet-vst3-win32-editor-"};
    fs::path previousFolder;
    std::unique_ptr<Module> module;
    std::unique_ptr<Instance> instance;
    HWND hostWindow = nullptr;
    PlugFrame frame;
    IPlugView* view = nullptr;
};

TEST_F(Win32Editor, OpensAsAChildOfTheHostsWindowWithBriskletDllsPanelAtRest) {
    const HWND child = open();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), hostWindow);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(child));
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right - client.left, 400);
    EXPECT_EQ(client.bottom - client.top, 100);
    EXPECT_TRUE(frame.loop.timers.empty()) << "no run loop asked for on Windows";

    const Pixels reference = vst2Panel();
    ASSERT_EQ(reference.size(), size_t{400 * 100});
    const Pixels shown = capture(child);
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [&](uint32_t p) { return p != shown.front(); }), 400 * 100 / 4)
        << "a drawn panel, not a blank window";
    EXPECT_EQ(differing(shown, reference), 0u);
    EXPECT_EQ(instance->controller->createView("editor"), nullptr) << "one editor per instance";

    EXPECT_EQ(view->removed(), kResultOk);
    pumpMessages(3);
    EXPECT_FALSE(IsWindow(child)) << "the child goes with the view";
}

// Automation arrives through process; the parent window's timer alone redraws the panel, and
// brings it back to Brisklet.dll's picture when the value returns.
TEST_F(Win32Editor, TheHostWindowsTimerShowsTheHostsAutomation) {
    const HWND child = open();
    ASSERT_NE(child, nullptr);
    const Pixels atRest = capture(child);
    ParamChanges changes;
    changes.add(kVolume, 0, 0.0);
    ASSERT_EQ(instance->process(512, nullptr, &changes), kResultOk);
    size_t moved = 0;
    for (int turn = 0; turn < 200 && moved == 0; ++turn) {
        pumpMessages();
        moved = differing(capture(child), atRest);
    }
    EXPECT_GT(moved, 0u) << "the knob moved at the timer";

    changes.clear();
    changes.add(kVolume, 0, 0.8);
    ASSERT_EQ(instance->process(512, nullptr, &changes), kResultOk);
    const Pixels reference = vst2Panel();
    size_t left = 1;
    for (int turn = 0; turn < 200 && left != 0; ++turn) {
        pumpMessages();
        left = differing(capture(child), reference);
    }
    EXPECT_EQ(left, 0u);
}

TEST_F(Win32Editor, ARealPointerDragSendsBeginPerformAndEndEdit) {
    ASSERT_NE(open(), nullptr);
    idleWhile([] { pumpMessages(); }, [](User& user) { user.dragPanLeftThenClickSync(); }, hostWindow);
    const std::vector<ComponentHandler::Edit>& edits = instance->handler.edits;
    ASSERT_GE(edits.size(), 4u);
    EXPECT_EQ(edits.front().kind, 'b');
    EXPECT_EQ(edits.front().id, ParamID(kPan));
    size_t end = 1;
    double last = 0.5;
    for (; end < edits.size() && edits[end].kind == 'p'; ++end) {
        EXPECT_EQ(edits[end].id, ParamID(kPan));
        EXPECT_LT(edits[end].value, last) << "moving left lowers";
        last = edits[end].value;
    }
    ASSERT_LT(end, edits.size());
    EXPECT_EQ(edits[end].kind, 'e');
    EXPECT_EQ(edits[end].id, ParamID(kPan));
    EXPECT_NEAR(last, 0.25, 1e-5);
    bool syncSent = false;
    for (size_t i = end + 1; i < edits.size(); ++i)
        syncSent |= edits[i].kind == 'p' && edits[i].id == ParamID(kLfo1Sync) && edits[i].value == 1.0;
    EXPECT_TRUE(syncSent) << "the toggle's click is an edit too";
    EXPECT_EQ(GetCapture(), nullptr) << "no capture left after the drag";
}

// The host destroys its window before removing the view, then ends the plug-in with the view
// still referenced: nothing crashes, and a new window takes the editor again.
TEST_F(Win32Editor, TheHostDestroyingItsWindowFirstThenReopening) {
    ASSERT_NE(open(), nullptr);
    DestroyWindow(hostWindow);
    pumpMessages(5);
    EXPECT_EQ(view->removed(), kResultOk);
    hostWindow = createHostWindow(40, 40);
    ASSERT_EQ(view->attached(hostWindow, kPlatformTypeHWND), kResultOk);
    pumpMessages(10);
    const HWND child = FindWindowExA(hostWindow, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(differing(capture(child), vst2Panel()), 0u);
    instance.reset();
    pumpMessages(5);
    EXPECT_EQ(view->removed(), kResultOk);
}

// The host's scale before attaching: the view, the frame and the child are 800 x 200.
TEST_F(Win32Editor, AtTheHostsScaleOf2TheChildIs800By200) {
    view = instance->controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    auto* scale = query<IPlugViewContentScaleSupport>(view);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->setContentScaleFactor(2), kResultOk);
    scale->release();
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    ASSERT_EQ(size.width(), 800);
    ASSERT_EQ(size.height(), 200);
    ASSERT_FALSE(frame.resizes.empty());
    EXPECT_EQ(frame.resizes.back().width(), 800);
    SetWindowPos(hostWindow, nullptr, 0, 0, 800, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(view->attached(hostWindow, kPlatformTypeHWND), kResultOk);
    pumpMessages(10);
    const HWND child = FindWindowExA(hostWindow, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 200);
}

}  // namespace
