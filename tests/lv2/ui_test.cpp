// The bundle's UI in a small LV2 UI host: Brisklet_ui.so loaded by dlopen and lv2ui_descriptor,
// its window inside the host's own window on a private Xvfb server, with the features urid:map,
// ui:parent and ui:touch. The panel is compared pixel for pixel with the VST 2 editor's picture.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lv2/Ports.h"
#include "tests/support/PanelPixels.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempFolder.h"
#include "tools/HostWindow.h"

namespace {

using namespace std::chrono_literals;

enum { kVolume = 0, kPan = 1, kOsc1Form = 4, kVcf1Cutoff = 7, kVcf1FilterType = 9, kLfo1Sync = 18, kDelayTime = 25 };
constexpr int kWidth = support::kPanelWidth, kHeight = support::kPanelHeight;

using support::differing;
using support::Pixels;
using support::Values;

// The VST 2 editor's picture with the default program's values changed by `values`.
Pixels editorPicture(const Values& values) { return support::vst2EditorPicture(BRISKLET_LV2_BUNDLE "/Brisklet.so", values); }

// The host's side: its window, its features and what the UI told it.
class UiHost {
public:
    struct Told {
        std::string what;  // "write", "grab" or "release"; "bad write" for another protocol or size
        uint32_t port;
        float value;  // written value; 0 for touch
    };

    UiHost() {
        std::string problem;
        window = HostWindow::create(kWidth, kHeight, "LV2 UI test", problem);
        library = dlopen(BRISKLET_LV2_BUNDLE "/Brisklet_ui.so", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        descriptor = entry ? entry(0) : nullptr;
        if (descriptor && descriptor->extension_data)
            idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    }
    ~UiHost() {
        cleanup();
        if (library) dlclose(library);
    }

    // Instantiates the UI with the features named (of "map", "parent", "touch", "resize", "options": the
    // options with ui:scaleFactor `scale`, and "no URI": an entry without one); false if it refused.
    bool open(const std::vector<std::string>& names = {"map", "parent", "touch"},
              const std::string& bundle = BRISKLET_LV2_BUNDLE "/") {
        std::vector<LV2_Feature> offered;
        for (const std::string& name : names) {
            if (name == "map") offered.push_back({LV2_URID__map, &map});
            if (name == "parent") offered.push_back({LV2_UI__parent, window->systemWindow()});
            if (name == "touch") offered.push_back({LV2_UI__touch, &touch});
            if (name == "no URI") offered.push_back({nullptr, &touch});
            if (name == "resize") offered.push_back({LV2_UI__resize, &resize});
            if (name == "options") {
                options[0] = {LV2_OPTIONS_INSTANCE, 0, urid(LV2_UI__scaleFactor), sizeof scale, urid(LV2_ATOM__Float),
                              &scale};
                options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
                offered.push_back({LV2_OPTIONS__options, options});
            }
        }
        std::vector<const LV2_Feature*> features;
        for (const LV2_Feature& f : offered) features.push_back(&f);
        features.push_back(nullptr);
        closed = false;
        handle = descriptor->instantiate(descriptor, kPluginUri, bundle.c_str(), &UiHost::write, this, &widget,
                                         features.data());
        return handle != nullptr;
    }
    void cleanup() {
        if (handle) descriptor->cleanup(handle);
        handle = nullptr;
        closed = false;
    }

    void idle() {
        if (handle && !closed) closed = idleInterface->idle(handle) != 0;
        if (window) window->handleEvents();
    }
    void setPort(uint32_t port, float value) { descriptor->port_event(handle, port, sizeof value, 0, &value); }
    void notify(const void* atom, uint32_t size) {
        descriptor->port_event(handle, kNotifyPort, size, urid(LV2_ATOM__eventTransfer), atom);
    }

    // The window's pixels once they equal `expected`, or as they are after a few seconds of idling.
    Pixels pixelsWhenShowing(const Pixels& expected) {
        return support::pixelsWhenShowing(window->id(), expected, 250, [&] {
            idle();
            std::this_thread::sleep_for(20ms);
        });
    }

    // The UI's window's width and height on the server; -1 and -1 when it has none.
    std::pair<int, int> widgetSize() const {
        Display* display = XOpenDisplay(nullptr);
        XWindowAttributes attributes{};
        const bool found = XGetWindowAttributes(display, reinterpret_cast<uintptr_t>(widget), &attributes);
        XCloseDisplay(display);
        return found ? std::make_pair(attributes.width, attributes.height) : std::make_pair(-1, -1);
    }

    LV2_URID urid(const char* uri) {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.push_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    std::unique_ptr<HostWindow> window;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle handle = nullptr;
    bool closed = false;  // its idle said the UI has closed
    LV2UI_Widget widget = nullptr;
    std::vector<Told> told;
    std::function<void()> onWrite;  // runs inside each port write, as a host's own work would
    LV2_URID_Map map{this, &UiHost::mapUri};
    LV2UI_Touch touch{this, &UiHost::touched};
    LV2UI_Resize resize{this, &UiHost::resized};
    std::vector<std::pair<int, int>> sizes;  // what the UI asked through ui:resize
    float scale = 1;                  // the ui:scaleFactor that "options" gives
    LV2_Options_Option options[2]{};  // that option and the list's end

private:
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                      const void* buffer) {
        auto* host = static_cast<UiHost*>(controller);
        if (size == sizeof(float) && protocol == 0)
            host->told.push_back({"write", port, *static_cast<const float*>(buffer)});
        else host->told.push_back({"bad write", port, 0});
        if (host->onWrite) host->onWrite();
    }
    static int resized(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<UiHost*>(handle)->sizes.emplace_back(width, height);
        return 0;
    }
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UiHost*>(handle)->urid(uri);
    }
    static void touched(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<UiHost*>(handle)->told.push_back({grabbed ? "grab" : "release", port, 0});
    }

    std::vector<std::string> uris;
};

// A ParameterChange object as the DSP writes it on the notify port.
struct ParameterChange {
    alignas(8) uint8_t bytes[128] = {};
    uint32_t size = 0;  // of the whole atom
    LV2_Atom* atom() { return reinterpret_cast<LV2_Atom*>(bytes); }
};

ParameterChange parameterChange(UiHost& host, int32_t index, float value) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &host.map);
    ParameterChange change;
    lv2_atom_forge_set_buffer(&forge, change.bytes, sizeof change.bytes);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, host.urid(kParameterChangeUri));
    lv2_atom_forge_key(&forge, host.urid(kParameterIndexUri));
    lv2_atom_forge_int(&forge, index);
    lv2_atom_forge_key(&forge, host.urid(kParameterValueUri));
    lv2_atom_forge_float(&forge, value);
    lv2_atom_forge_pop(&forge, &frame);
    change.size = lv2_atom_total_size(change.atom());
    return change;
}

class Ui : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // At 1x unless a test asks otherwise, whatever the desktop the tests run on.
        for (const char* variable : {"BRISKLET_SCALE", "GDK_SCALE", "QT_SCALE_FACTOR"}) unsetenv(variable);
        xserver.start("1024x768x24");  // room for the panel at 2x
    }
    static void TearDownTestSuite() { xserver.stop(); }
    void SetUp() override {
        if (!xserver.installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        ASSERT_TRUE(xserver.running()) << "Xvfb did not start";
        ASSERT_NE(host.window, nullptr);
        ASSERT_NE(host.descriptor, nullptr) << dlerror();
        ASSERT_STREQ(host.descriptor->URI, kUiUri);
        ASSERT_NE(host.idleInterface, nullptr);
    }

    static inline support::SuiteXServer xserver;
    UiHost host;
};

TEST_F(Ui, PanelEqualsTheEditorsAtTheValuesTheHostWrites) {
    ASSERT_TRUE(host.open());
    ASSERT_NE(host.widget, nullptr);
    const Pixels atDefaults = editorPicture({});
    ASSERT_EQ(atDefaults.size(), size_t(kWidth * kHeight));
    EXPECT_EQ(differing(host.pixelsWhenShowing(atDefaults), atDefaults), 0u);

    // A knob, a form selector, the stepped slider, a toggle and a stepped knob, each moved by
    // the host.
    const Values written = {{kVcf1Cutoff, 0.2f}, {kOsc1Form, 1.0f},  {kVcf1FilterType, 0.5f},
                            {kLfo1Sync, 1.0f},   {kDelayTime, 0.7f}, {kVolume, 0.0f}};
    for (auto [port, value] : written) host.setPort(port, value);
    const Pixels expected = editorPicture(written);
    ASSERT_NE(differing(expected, atDefaults), 0u);
    EXPECT_EQ(differing(host.pixelsWhenShowing(expected), expected), 0u);
    EXPECT_TRUE(host.told.empty()) << "a value the host wrote is not written back";
}

TEST_F(Ui, ParameterChangesOnTheNotifyPortShowAndDamagedOnesAreIgnored) {
    ASSERT_TRUE(host.open());
    ParameterChange pan = parameterChange(host, kPan, 0.1f), cutoff = parameterChange(host, kVcf1Cutoff, 0.9f);
    host.notify(pan.atom(), pan.size);
    host.notify(cutoff.atom(), cutoff.size);
    const Pixels expected = editorPicture({{kPan, 0.1f}, {kVcf1Cutoff, 0.9f}});
    EXPECT_EQ(differing(host.pixelsWhenShowing(expected), expected), 0u);

    // Each of these would move Volume to 0 if it were taken for a ParameterChange.
    const std::vector<std::pair<const char*, std::function<void(ParameterChange&)>>> damaged = {
        {"another object type",
         [&](ParameterChange& c) {
             reinterpret_cast<LV2_Atom_Object*>(c.bytes)->body.otype = host.urid(LV2_ATOM__Object);
         }},
        {"not an object", [&](ParameterChange& c) { c.atom()->type = host.urid(LV2_ATOM__Tuple); }},
        {"index past the parameters",
         [&](ParameterChange& c) { c = parameterChange(host, kParamPortCount, 0.0f); }},
        {"negative index", [&](ParameterChange& c) { c = parameterChange(host, -1, 0.0f); }},
        {"index given as a float",
         [&](ParameterChange& c) { reinterpret_cast<LV2_Atom*>(c.bytes + 24)->type = host.urid(LV2_ATOM__Float); }},
        {"value missing",
         [&](ParameterChange& c) {
             c.atom()->size -= 24;
             c.size -= 24;
         }},
        {"atom longer than the buffer", [&](ParameterChange& c) { c.size -= 8; }},
        {"property longer than the object",
         [&](ParameterChange& c) { reinterpret_cast<LV2_Atom*>(c.bytes + 48)->size = 400; }},
        {"shorter than a header", [&](ParameterChange& c) { c.size = 4; }},
    };
    for (const auto& [why, damage] : damaged) {
        ParameterChange change = parameterChange(host, kVolume, 0.0f);
        damage(change);
        host.notify(change.atom(), change.size);
    }
    // Not the event transfer protocol, or not the notify port.
    ParameterChange change = parameterChange(host, kVolume, 0.0f);
    host.descriptor->port_event(host.handle, kNotifyPort, change.size, 0, change.atom());
    host.descriptor->port_event(host.handle, kNotifyPort, change.size, host.urid(LV2_ATOM__atomTransfer),
                                change.atom());
    host.descriptor->port_event(host.handle, kPan, change.size, host.urid(LV2_ATOM__eventTransfer), change.atom());
    EXPECT_EQ(differing(host.pixelsWhenShowing(expected), expected), 0u);
    EXPECT_TRUE(host.told.empty());
}

TEST_F(Ui, DraggingAKnobWritesItsPortBetweenGrabAndRelease) {
    ASSERT_TRUE(host.open());
    host.setPort(kPan, 0.5f);
    support::idleWhile([&] { host.idle(); },
                       [&] { support::dragPanLeftThenClickSync(host.window->id()); });

    ASSERT_GE(host.told.size(), 4u);
    EXPECT_EQ(host.told.front().what, "grab");
    EXPECT_EQ(host.told.front().port, uint32_t(kPan));
    // Then Pan's writes, each lower than the one before, its release, and the toggle's write.
    const UiHost::Told& sync = host.told.back();
    EXPECT_EQ(sync.what, "write");
    EXPECT_EQ(sync.port, uint32_t(kLfo1Sync));
    EXPECT_EQ(sync.value, 1.0f);
    const UiHost::Told& released = host.told[host.told.size() - 2];
    EXPECT_EQ(released.what, "release");
    EXPECT_EQ(released.port, uint32_t(kPan));
    float last = 0.5f;
    for (size_t i = 1; i + 2 < host.told.size(); ++i) {
        EXPECT_EQ(host.told[i].what, "write");
        EXPECT_EQ(host.told[i].port, uint32_t(kPan));
        EXPECT_LT(host.told[i].value, last) << "moving left lowers";
        last = host.told[i].value;
    }
    EXPECT_NEAR(last, 0.25f, 1e-5f);
    const Pixels expected = editorPicture({{kPan, last}, {kLfo1Sync, 1.0f}});
    EXPECT_EQ(differing(host.pixelsWhenShowing(expected), expected), 0u);
}

// A host's ui:scaleFactor of 2: the UI's window is 800 x 200 and the same drag on the panel, at
// twice the pixels, writes what it writes at 1x.
TEST_F(Ui, TheHostsScaleFactorDrawsThePanelAtThatScale) {
    host.window->resize(800, 200);
    host.scale = 2;
    ASSERT_TRUE(host.open({"map", "parent", "touch", "options"}));
    EXPECT_EQ(host.widgetSize(), std::make_pair(800, 200));

    host.setPort(kPan, 0.5f);
    support::idleWhile([&] { host.idle(); }, [&] { support::dragPanLeftThenClickSync(host.window->id(), 2); });
    ASSERT_GE(host.told.size(), 4u);
    EXPECT_EQ(host.told.front().what, "grab");
    EXPECT_EQ(host.told.back().port, uint32_t(kLfo1Sync));
    EXPECT_EQ(host.told.back().value, 1.0f);
    EXPECT_NEAR(host.told[host.told.size() - 3].value, 0.25f, 1e-5f) << "Pan's last write, as at 1x";
}

// A host that changes ui:scaleFactor while the UI runs (the options interface): the panel opens
// again at the new scale, and our window and the host's (ui:resize) take its size.
TEST_F(Ui, ANewScaleFactorFromTheHostResizesTheOpenPanel) {
    host.window->resize(800, 200);
    ASSERT_TRUE(host.open({"map", "parent", "touch", "resize", "options"}));
    EXPECT_EQ(host.sizes, (std::vector<std::pair<int, int>>{{400, 100}}));
    const auto* options =
        static_cast<const LV2_Options_Interface*>(host.descriptor->extension_data(LV2_OPTIONS__interface));
    ASSERT_NE(options, nullptr);
    float scale = 2;
    const LV2_Options_Option change[] = {
        {LV2_OPTIONS_INSTANCE, 0, host.urid(LV2_UI__scaleFactor), sizeof scale, host.urid(LV2_ATOM__Float), &scale},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(options->set(host.handle, change), uint32_t(LV2_OPTIONS_SUCCESS));
    EXPECT_EQ(host.sizes.back(), std::make_pair(800, 200));
    host.idle();
    EXPECT_EQ(host.widgetSize(), std::make_pair(800, 200));
    const LV2_Options_Option other[] = {
        {LV2_OPTIONS_INSTANCE, 0, host.urid(LV2_ATOM__Int), sizeof scale, host.urid(LV2_ATOM__Float), &scale},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(options->set(host.handle, other), uint32_t(LV2_OPTIONS_ERR_BAD_KEY));
}

// A host may close the UI from inside a port write during a drag: the drag ends, nothing more
// reaches the host, and the UI is freed once the drag's call returns.
TEST_F(Ui, CleanupFromInsideADragEndsTheDragAndFreesTheUiAfterIt) {
    ASSERT_TRUE(host.open());
    bool cleanedUp = false;
    host.onWrite = [&] {
        if (cleanedUp) return;
        cleanedUp = true;
        host.cleanup();
        host.window.reset();
    };
    support::idleWhile([&] { host.idle(); },
                       [&] {
                           support::PointerUser user(host.window->id());
                           std::this_thread::sleep_for(200ms);
                           user.moveTo(380, 70);
                           user.button(true);
                           for (int dx = 5; dx <= 50; dx += 5) user.moveTo(380 - dx, 70);
                           user.button(false);
                       });
    ASSERT_TRUE(cleanedUp);
    ASSERT_EQ(host.told.size(), 2u) << "the drag's grab and first write, then nothing";
    EXPECT_EQ(host.told[0].what, "grab");
    EXPECT_EQ(host.told[1].what, "write");

    // The process goes on: a new UI opens in a new window and shows the panel.
    host.onWrite = nullptr;
    std::string problem;
    host.window = HostWindow::create(kWidth, kHeight, "LV2 UI test", problem);
    ASSERT_NE(host.window, nullptr) << problem;
    ASSERT_TRUE(host.open());
    const Pixels atDefaults = editorPicture({});
    EXPECT_EQ(differing(host.pixelsWhenShowing(atDefaults), atDefaults), 0u);
}

// A host may destroy its window before it cleans the UI up, and idle it in between: the UI
// closes itself (its idle says so) and draws nothing into the window that is gone.
TEST_F(Ui, ClosesWhenTheHostDestroysItsWindowAndOpensAgainAndAgain) {
    ASSERT_TRUE(host.open());
    host.idle();
    host.window.reset();
    for (int i = 0; i < 20 && !host.closed; ++i) {
        host.setPort(kVolume, i / 20.0f);  // something to draw
        host.idle();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(host.closed) << "idle did not report the UI closed";
    host.cleanup();
    std::string problem;
    host.window = HostWindow::create(kWidth, kHeight, "LV2 UI test", problem);
    ASSERT_NE(host.window, nullptr) << problem;
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(host.open());
        host.idle();
        host.cleanup();
    }
    ASSERT_TRUE(host.open());
    const Pixels atDefaults = editorPicture({});
    EXPECT_EQ(differing(host.pixelsWhenShowing(atDefaults), atDefaults), 0u);
}

TEST_F(Ui, NeedsOnlyTheParentWindow) {
    EXPECT_FALSE(host.open({"map", "touch"})) << "no window to open in";
    // Without urid:map the notify port cannot be read, without touch no grab is told; the panel
    // still works. The bundle's path may come without its final slash, and an entry without a URI
    // is passed over.
    ASSERT_TRUE(host.open({"no URI", "parent"}, BRISKLET_LV2_BUNDLE));
    host.setPort(kVolume, 0.3f);
    const Pixels expected = editorPicture({{kVolume, 0.3f}});
    EXPECT_EQ(differing(host.pixelsWhenShowing(expected), expected), 0u);
}

}  // namespace
