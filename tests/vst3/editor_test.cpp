// The VST 3 editor in our test host: the plug-in's view attached to the host's window on a private
// Xvfb server, idled by the run loop the host's frame offers, compared pixel for pixel with the
// VST 2 editor's picture; host automation and program changes show, a drag reaches the host's
// component handler, and the view outlives its plug-in safely.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PanelPixels.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempFolder.h"
#include "tests/vst3/Vst3Host.h"
#include "tools/HostWindow.h"

namespace fs = std::filesystem;
using namespace vst3host;
using namespace std::chrono_literals;

namespace {

// Plays the host's part for the plug-in's editor and judges it by screen pixels and by the calls
// that come back. The fixture loads a private copy of the bundle, starts an instance and makes a
// window; open() then attaches the view to that window. From there idle() drives the run loop and
// the window's events, and pixelsWhenShowing() repeats it until the screen matches a reference
// picture taken from the VST 2 build. The X server is shared by the suite, while module, instance,
// window and view are made anew for a test.
enum { kVolume = 0, kPan = 1, kOsc1Form = 4, kVcf1Cutoff = 7, kLfo1Sync = 18 };
constexpr ParamID kProgramParam = 29;
constexpr int kWidth = support::kPanelWidth, kHeight = support::kPanelHeight;

using support::differing;
using support::Pixels;
using support::Values;

// The VST 2 editor's picture at program `program` with `values` changed.
Pixels editorPicture(int program, const Values& values) {
    return support::vst2EditorPicture(BRISKLET_VST2_LIBRARY, values, program);
}

class Editor : public testing::Test {
protected:
    static void SetUpTestSuite() { xserver.start(); }
    static void TearDownTestSuite() { xserver.stop(); }

    void SetUp() override {
        // A skip or a failed assertion here ends SetUp early, and googletest still calls TearDown,
        // which therefore has to cope with members that were never filled in.
        if (!xserver.installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        ASSERT_TRUE(xserver.running()) << "Xvfb did not start";
        fs::copy(BRISKLET_VST3_BUNDLE, folder.path / "Brisklet.vst3", fs::copy_options::recursive);
        // Stored just before the folder changes: an empty path tells TearDown that there is
        // nothing to go back to.
        previousFolder = fs::current_path();
        fs::current_path(folder.path);
        std::string error;
        module = Module::load((folder.path / "Brisklet.vst3/Contents/x86_64-linux/Brisklet.so").string(), error);
        ASSERT_NE(module, nullptr) << error;
        instance = Instance::create(*module, error);
        ASSERT_NE(instance, nullptr) << error;
        ASSERT_TRUE(instance->start(44100, 512));
        window = HostWindow::create(kWidth, kHeight, "VST 3 editor test", error);
        ASSERT_NE(window, nullptr) << error;
    }
    void TearDown() override {
        // The order matters: the view and the instance run code from the module, so both go before
        // it is unloaded, and the window that the view was attached to goes last.
        if (view) view->release();
        instance.reset();
        module.reset();
        window.reset();
        if (!previousFolder.empty()) fs::current_path(previousFolder);
    }

    void open() {
        view = instance->controller->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_NE(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
        ViewRect size{};
        ASSERT_EQ(view->getSize(&size), kResultOk);
        EXPECT_EQ(size.width(), kWidth);
        EXPECT_EQ(size.height(), kHeight);
        // The frame is set before attaching, so the editor already has the host's run loop when it
        // opens. The last test does it the other way round.
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(window->systemWindow(), kPlatformTypeX11EmbedWindowID), kResultOk);
    }

    // What a host's GUI loop does: fire the run loop's timers and handle its own window's events.
    void idle() {
        frame.loop.fire();
        window->handleEvents();
    }

    // The window's pixels once they equal `expected`, or as they are after a few seconds of idling.
    Pixels pixelsWhenShowing(const Pixels& expected) {
        // A change shows only after some idling, so a single capture could come too early. The
        // pixels come back even when they never match, which lets the caller report how many
        // differ.
        return support::pixelsWhenShowing(window->id(), expected, 250, [&] {
            idle();
            std::this_thread::sleep_for(20ms);
        });
    }

    static inline support::SuiteXServer xserver;
    support::TempFolder folder{"brisklet-vst3-editor-"};
    fs::path previousFolder;
    std::unique_ptr<Module> module;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<HostWindow> window;
    PlugFrame frame;
    // Holds one counted reference, released in TearDown. A test that releases the view itself must
    // set this back to null.
    IPlugView* view = nullptr;
};

}  // namespace

TEST_F(Editor, PanelAtRestEqualsTheVst2EditorsAndIdlesByTheHostsRunLoop) {
    open();
    ASSERT_EQ(frame.loop.timers.size(), 1u) << "one timer on the host's run loop";
    // The second half of the pair is the timer's interval: zero is refused, and 100 ms at most
    // means ten or more idles a second.
    EXPECT_GT(frame.loop.timers[0].second, 0u);
    EXPECT_LE(frame.loop.timers[0].second, 100u);
    const Pixels atRest = editorPicture(0, {});
    // Checks that the reference is a full picture before its pixels are compared with the screen.
    ASSERT_EQ(atRest.size(), size_t(kWidth * kHeight));
    EXPECT_EQ(differing(pixelsWhenShowing(atRest), atRest), 0u);
    // The first view is still alive here, so a second request gets null.
    EXPECT_EQ(instance->controller->createView("editor"), nullptr) << "one editor per instance";
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.loop.timers.empty()) << "the timer goes with the editor";
}

TEST_F(Editor, HostAutomationAndProgramChangesShowOnThePanel) {
    open();
    ParamChanges changes;
    const Values written = {{kVcf1Cutoff, 0.2f}, {kOsc1Form, 1.0f}, {kVolume, 0.0f}};
    for (auto [index, value] : written) changes.add(static_cast<ParamID>(index), 0, value);
    // The changes travel with an audio block, as host automation does, and not through the
    // controller; the editor has to pick them up from there.
    ASSERT_EQ(instance->process(512, nullptr, &changes), kResultOk);
    const Pixels automated = editorPicture(0, written);
    EXPECT_EQ(differing(pixelsWhenShowing(automated), automated), 0u);

    // Without this the three earlier changes would be sent again along with the program change.
    changes.clear();
    // Programs are sent normalised over 255 steps: program 8 goes out as 8 / 255, about 0.0314.
    changes.add(kProgramParam, 0, 8 / 255.0);
    ASSERT_EQ(instance->process(512, nullptr, &changes), kResultOk);
    const Pixels program8 = editorPicture(8, {});
    // If both pictures were alike, the panel left from the first half would pass the next check
    // without any redraw.
    ASSERT_NE(differing(program8, automated), 0u);
    EXPECT_EQ(differing(pixelsWhenShowing(program8), program8), 0u);
}

TEST_F(Editor, DraggingAKnobSendsBeginPerformAndEndEditToTheHost) {
    open();
    // The mouse is played while idle() goes on running, so the editor gets its timer during the
    // gesture.
    support::idleWhile([&] { idle(); }, [&] { support::dragPanLeftThenClickSync(window->id()); });
    const std::vector<ComponentHandler::Edit>& edits = instance->handler.edits;
    // The least that can pass is four edits: begin, one perform and end for the pan knob, then the
    // perform of the sync click.
    ASSERT_GE(edits.size(), 4u);
    EXPECT_EQ(edits.front().kind, 'b');
    EXPECT_EQ(edits.front().id, ParamID(kPan));
    size_t end = 1;
    // Pan starts at its centre, so the first perform must already lie below 0.5, and each later
    // one below the one before it, down to 0.25.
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
    // The search starts after the knob's end edit, so only what followed the drag counts as the
    // click.
    for (size_t i = end + 1; i < edits.size(); ++i)
        syncSent |= edits[i].kind == 'p' && edits[i].id == ParamID(kLfo1Sync) && edits[i].value == 1.0;
    EXPECT_TRUE(syncSent) << "the toggle's click is an edit too";
}

TEST_F(Editor, ScaleIsForwardedAndTheFrameIsAskedForAnyNewSize) {
    open();
    auto* scale = query<IPlugViewContentScaleSupport>(view);
    ASSERT_NE(scale, nullptr);
    EXPECT_NE(scale->setContentScaleFactor(0), kResultOk);
    EXPECT_EQ(scale->setContentScaleFactor(2), kResultOk);
    ViewRect size{};
    view->getSize(&size);
    // The panel draws at the scale where the editor supports it; any new size went to the frame.
    if (size.width() != kWidth) {
        // The view's own size must agree with the last one it asked the frame for.
        ASSERT_FALSE(frame.resizes.empty());
        EXPECT_EQ(frame.resizes.back().width(), size.width());
    } else {
        EXPECT_TRUE(frame.resizes.empty());
    }
    EXPECT_EQ(scale->setContentScaleFactor(1), kResultOk);
    // Gives back the reference that query() took; the view itself is still held by the fixture.
    scale->release();
}

TEST_F(Editor, ViewOutlivesItsPluginAndSurvivesAttachWithoutFrameOrParent) {
    // Skips open() because the attach calls below must happen before any frame is set.
    view = instance->controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // Neither refusal may leave the view half attached: the proper attach that follows has to
    // succeed.
    EXPECT_NE(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_NE(view->attached(window->systemWindow(), "NSView"), kResultOk);
    // No frame: the editor opens, with no run loop to idle it.
    ASSERT_EQ(view->attached(window->systemWindow(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_NE(view->attached(window->systemWindow(), kPlatformTypeX11EmbedWindowID), kResultOk);
    // A frame that arrives after attaching must still start the timer.
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.loop.timers.size(), 1u);
    // The host ends the plug-in while the view is still attached.
    instance.reset();
    // A timer left behind would call into an editor that is gone, so the list must be empty before
    // the loop fires again.
    EXPECT_TRUE(frame.loop.timers.empty());
    frame.loop.fire();
    ViewRect size{};
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    // With its plug-in gone the view still answers size and removal, but can no longer be opened.
    EXPECT_NE(view->attached(window->systemWindow(), kPlatformTypeX11EmbedWindowID), kResultOk);
    view->release();
    // Keeps TearDown from releasing the same reference twice.
    view = nullptr;
}
