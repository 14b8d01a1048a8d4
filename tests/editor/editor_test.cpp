// The editor on a real plug-in base, offscreen: controls from the parameter table, values both
// ways, the M form, drawing the panel.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ScriptedPointer.h"
#include "editor/CPopupKnob.h"
#include "editor/PluginEditor.h"
#include "engine/SynthPlugin.h"
#include "framework/PluginBase.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"

namespace {

enum { kOsc1Form = 4, kFilterType = 9, kLfo1Freq = 16, kLfo1Sync = 18 };

// What the host was told; every plug-in of this test talks to it.
support::TestHost& hostLog = [] () -> support::TestHost& {
    static support::TestHost log;
    support::activeHost = &log;
    return log;
}();

class Editor : public ::testing::Test {
protected:
    void SetUp() override { hostLog.clearRecords(); }
    void TearDown() override {
        if (editor()->getFrame()) editor()->close();
    }
    PluginEditor* editor() { return static_cast<PluginEditor*>(plugin.getEditor()); }
    CControl* control(int index) { return plugin.getParams()[index].control.load(); }
    CPopupKnob* knob(int index) { return dynamic_cast<CPopupKnob*>(control(index)); }
    void openOffscreen() {
        ASSERT_TRUE(editor()->open(nullptr));
        editor()->getFrame()->setPointerSource(&pointer);
    }
    CPoint centre(int index) {
        const CRect& r = control(index)->getSize();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The editor's scale comes from these where it is not asked for: the tests start from 1x
    // whatever the desktop they run on.
    const support::ScopedVariable noOwnScale{"BRISKLET_SCALE", nullptr}, noGtkScale{"GDK_SCALE", nullptr},
        noQtScale{"QT_SCALE_FACTOR", nullptr}, noDisplay{"DISPLAY", nullptr};
    PluginBase plugin{support::hostCallback, kBriskletParamCount, briskletParams, "Brisklet", "Brisklet", "Tolvix"};
    ScriptedPointer pointer;
};

TEST_F(Editor, IsTheFixedPanelAndHasAControlPerParameterWithOne) {
    ERect* rect = nullptr;
    ASSERT_TRUE(editor()->getRect(&rect));
    EXPECT_EQ(rect->right - rect->left, 400);
    EXPECT_EQ(rect->bottom - rect->top, 100);
    EXPECT_TRUE(plugin.getAeffect()->flags & effFlagsHasEditor);
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), kLinearMode);

    plugin.setParameter(kPan, 0.3f);
    openOffscreen();
    const Param* params = plugin.getParams();
    for (int i = 0; i < kBriskletParamCount; ++i) {
        SCOPED_TRACE(params[i].name);
        CControl* c = control(i);
        if (params[i].kind == 0) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getValue(), plugin.getParameter(i));
        EXPECT_EQ(c->getDefaultValue(), params[i].defaultValue);
        EXPECT_EQ(c->getSize().left, params[i].x);
        EXPECT_EQ(c->getSize().top, params[i].y);
        EXPECT_EQ(c->getTag(), i);
    }
    EXPECT_FLOAT_EQ(control(kPan)->getValue(), 0.3f);
    EXPECT_EQ(control(kLfo1Sync)->getSize(), CRect(60, 65, 70, 75));
    EXPECT_EQ(control(kFilterType)->getSize(), CRect(90, 15, 100, 45));
}

TEST_F(Editor, SyncSwitchesTheFrequencyKnobsSpec) {
    openOffscreen();
    struct Case {
        float sync;
        char first;  // of the display spec Lfo1Freq's knob then uses
    };
    for (const Case& c : {Case{0, ':'}, Case{0.49f, ':'}, Case{0.5f, 'S'}, Case{1, 'S'}, Case{0, ':'}}) {
        plugin.setParameter(kLfo1Sync, c.sync);
        EXPECT_EQ(knob(kLfo1Freq)->getDisplaySpec()[0], c.first) << c.sync;
    }
    // The parameter's own spec stays none.
    EXPECT_EQ(plugin.getParams()[kLfo1Freq].displaySpec, nullptr);

    // Opened with sync on: the knob snaps to the ten divisions at once.
    editor()->close();
    plugin.setParameter(kLfo1Sync, 1);
    plugin.setParameter(kLfo1Freq, 0.3f);
    openOffscreen();
    EXPECT_EQ(std::string(knob(kLfo1Freq)->getDisplaySpec()).substr(0, 10), "S10,[1/32]");
    pointer.press(*editor()->getFrame(), centre(kLfo1Freq), kLButton);
    EXPECT_FLOAT_EQ(plugin.getParameter(kLfo1Freq), 3.0f / 9.0f);
}

TEST_F(Editor, ShowsStoredChangesOnlyWhileOpen) {
    openOffscreen();
    plugin.setParameter(kVolume, 0.25f);
    EXPECT_FLOAT_EQ(control(kVolume)->getValue(), 0.25f);
    plugin.setParameter(kVolume, 1.5f);  // clamped by the plug-in
    EXPECT_FLOAT_EQ(control(kVolume)->getValue(), 1.0f);
    // Out of range and control-less parameters are ignored.
    editor()->setParameter(kBriskletParamCount, 0.5f);
    editor()->setParameter(-1, 0.5f);
    plugin.setParameter(kModulation, 0.7f);

    editor()->close();
    EXPECT_FALSE(editor()->isOpened());
    plugin.setParameter(kVolume, 0.4f);  // touches no control
    openOffscreen();
    EXPECT_FLOAT_EQ(control(kVolume)->getValue(), 0.4f);
}

TEST_F(Editor, DragAutomatesBetweenBeginAndEndEdit) {
    openOffscreen();
    plugin.setParameter(kPan, 0.5f);
    editor()->idle();
    const CPoint from = centre(kPan);
    pointer.press(*editor()->getFrame(), from, kLButton,
                  {{kLButton, CPoint(from.h + 20, from.v)}, {kLButton, CPoint(from.h + 40, from.v)}});
    ASSERT_EQ(hostLog.edits, (std::vector<std::string>{"begin 1", "end 1"}));
    ASSERT_EQ(hostLog.automated.size(), 2u);
    EXPECT_EQ(hostLog.automated[0].index, kPan);
    EXPECT_FLOAT_EQ(hostLog.automated[0].value, 0.6f);
    EXPECT_FLOAT_EQ(hostLog.automated[1].value, 0.7f);
    EXPECT_FLOAT_EQ(plugin.getParameter(kPan), 0.7f);
    EXPECT_FLOAT_EQ(control(kPan)->getValue(), 0.7f);

    // The dragged knob has the focus: arrow keys from the host step it, a tenth with Shift.
    EXPECT_TRUE(plugin.dispatcher(effEditKeyDown, 0, kVirtualDown, nullptr, 0));
    EXPECT_FLOAT_EQ(plugin.getParameter(kPan), 0.6f);
    EXPECT_TRUE(plugin.dispatcher(effEditKeyDown, 0, kVirtualUp, nullptr, kModifierShift));
    EXPECT_FLOAT_EQ(plugin.getParameter(kPan), 0.61f);
    EXPECT_FALSE(plugin.dispatcher(effEditKeyDown, 'a', 0, nullptr, 0));
    // Modifier bits or a virtual key that no key code can hold are refused, and change nothing.
    const float inf = std::numeric_limits<float>::infinity();
    for (float opt : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2147483648.0f, -3e9f, 1e30f}) {
        for (VstInt32 opcode : {effEditKeyDown, effEditKeyUp})
            EXPECT_EQ(plugin.dispatcher(opcode, 0, kVirtualDown, nullptr, opt), 0) << opcode << " " << opt;
        EXPECT_FLOAT_EQ(plugin.getParameter(kPan), 0.61f) << opt;
    }
    if constexpr (sizeof(VstIntPtr) > 4) {
        EXPECT_EQ(plugin.dispatcher(effEditKeyDown, 0, (VstIntPtr{1} << 32) + kVirtualDown, nullptr, 0), 0);
    }

    // Ctrl+click on the filter type switch restores its default, with no edit bracket.
    hostLog.clearRecords();
    plugin.setParameter(kFilterType, 1);
    editor()->idle();
    pointer.press(*editor()->getFrame(), centre(kFilterType), kLButton | kControl);
    EXPECT_EQ(plugin.getParameter(kFilterType), plugin.getParams()[kFilterType].defaultValue);
    EXPECT_TRUE(hostLog.edits.empty());
    ASSERT_EQ(hostLog.automated.size(), 1u);
}

// A host may close the editor from any call it gets, even from its idle during a drag: the drag
// ends with its end edit, and the frame it ran in is freed once the drag has unwound.
TEST_F(Editor, HostClosingTheEditorDuringADragEndsTheDrag) {
    openOffscreen();
    const int32_t views = editor()->getFrame()->getNbViews();
    int idles = 0;
    hostLog.onIdle = [&](AEffect* effect) {
        if (++idles == 2) effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
    };
    const CPoint from = centre(kPan);
    std::vector<PointerStep> moves;
    for (int step = 1; step <= 20; ++step) moves.push_back({kLButton, CPoint(from.h + step, from.v)});
    pointer.press(*editor()->getFrame(), from, kLButton, moves);
    hostLog.onIdle = nullptr;

    EXPECT_EQ(editor()->getFrame(), nullptr);
    EXPECT_EQ(hostLog.edits, (std::vector<std::string>{"begin 1", "end 1"}));
    EXPECT_LT(pointer.next, 5u) << "the drag stopped reading the pointer once closed";
    editor()->idle();  // frees the frame the drag ran in
    openOffscreen();   // and the editor opens again as new
    EXPECT_EQ(editor()->getFrame()->getNbViews(), views);
}

// A host may also destroy the whole instance from inside the drag: the drag ends at once, the
// host hears nothing more from the instance, and the instance goes when the drag has unwound
// (the leak checker sees it freed).
TEST(EditorClose, HostDestroyingTheInstanceDuringADragEndsTheDrag) {
    const support::ScopedVariable noOwnScale("BRISKLET_SCALE", nullptr);
    hostLog.clearRecords();
    auto* instance = new PluginBase(support::hostCallback, kBriskletParamCount, briskletParams, "Brisklet",
                                    "Brisklet", "Tolvix");  // effClose deletes it
    ScriptedPointer pointer;
    ASSERT_TRUE(instance->getEditor()->open(nullptr));
    CFrame& frame = *static_cast<PluginEditor*>(instance->getEditor())->getFrame();
    int idles = 0;
    std::vector<std::string> editsAtClose;
    hostLog.onIdle = [&](AEffect* effect) {
        if (++idles != 2) return;
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0), 1);
        EXPECT_EQ(effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0), 0) << "closed: no more calls";
        editsAtClose = hostLog.edits;
    };
    const CRect& knob = instance->getParams()[kPan].control.load()->getSize();
    const CPoint from((knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2);
    std::vector<PointerStep> moves;
    for (int step = 1; step <= 20; ++step) moves.push_back({kLButton, CPoint(from.h + step, from.v)});
    pointer.press(frame, from, kLButton, moves);
    hostLog.onIdle = nullptr;

    EXPECT_EQ(idles, 2) << "the drag stopped idling once the instance was closed";
    EXPECT_LT(pointer.next, 5u) << "and stopped reading the pointer";
    EXPECT_EQ(editsAtClose, (std::vector<std::string>{"begin 1"}));
    EXPECT_EQ(hostLog.edits, editsAtClose) << "nothing reached the host after its effClose";
}

TEST_F(Editor, DrawsThePanelAtTheCurrentValues) {
    plugin.setParameter(kOsc1Form, 0.5f);  // Tri
    plugin.setParameter(kLfo1Sync, 1);     // the toggle's lit half
    const support::TempFolder scratch("brisklet-panel-");
    const std::string path = scratch.file("panel.png");
    ASSERT_EQ(plugin.dispatcher(effVendorSpecific, kBriskletVendorRenderEditorPng, 0,
                                const_cast<char*>(path.c_str()), 0),
              1);
    EXPECT_EQ(editor()->getFrame(), nullptr) << "closed again";

    // Compare with the same panel drawn in an open editor.
    openOffscreen();
    CFrame* frame = editor()->getFrame();
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(png), 400);
    ASSERT_EQ(cairo_image_surface_get_height(png), 100);
    const uint8_t* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    auto pngPixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffff; };
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) differing += pngPixel(x, y) != frame->pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The toggle shows its lower half: yellow, red above green and blue.
    const uint32_t lit = frame->pixel(65, 70);
    EXPECT_GT((lit >> 16) & 255, 200u);
    EXPECT_LT(lit & 255, 100u);
    cairo_surface_destroy(png);
}

// ---------------------------------------------------------------------------------------------
// The editor at a scale: what the host asks for through the vendor call, or BRISKLET_SCALE.

class ScaledEditor : public Editor {
protected:
    VstIntPtr askScale(float scale, VstIntPtr value = kVendorEditorScaleValue) {
        return plugin.dispatcher(effVendorSpecific, kVendorEditorScale, value, nullptr, scale);
    }
    std::pair<int, int> rectSize() {
        ERect* rect = nullptr;
        EXPECT_TRUE(editor()->getRect(&rect));
        return {rect->right - rect->left, rect->bottom - rect->top};
    }
    // The whole image of the open editor, rows from the top.
    std::vector<uint32_t> image(int width, int height) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(editor()->getFrame()->pixel(x, y));
        return pixels;
    }
    // A device pixel inside the unit point's square at the scale: it maps back to that point.
    static CPoint device(CPoint units, float scale) {
        return {static_cast<int32_t>(std::ceil(units.h * scale)), static_cast<int32_t>(std::ceil(units.v * scale))};
    }
};

TEST_F(ScaledEditor, TheVendorCallSetsTheSizeRoundedToAStep) {
    EXPECT_EQ(rectSize(), std::make_pair(400, 100)) << "1x by default offscreen";
    struct Case {
        float asked;
        int width, height;
    };
    for (const Case& c : {Case{2, 800, 200}, Case{1.2f, 500, 125}, Case{1.75f, 700, 175}, Case{2.2f, 800, 200},
                          Case{9, 1600, 400}, Case{0.5f, 400, 100}, Case{-3, 400, 100},
                          Case{std::numeric_limits<float>::infinity(), 1600, 400}, Case{3, 1200, 300}}) {
        EXPECT_EQ(askScale(c.asked), 1) << c.asked;
        EXPECT_EQ(rectSize(), std::make_pair(c.width, c.height)) << c.asked;
    }
    // Not a number, or the call's value not the scale's: refused, and the size stays.
    EXPECT_EQ(askScale(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(askScale(2, 0), 0);
    EXPECT_EQ(rectSize(), std::make_pair(1200, 300));

    openOffscreen();
    EXPECT_EQ(editor()->getFrame()->getScale(), 3.0f);
    EXPECT_EQ(editor()->getFrame()->pixel(1199, 299) != 0, true) << "the image is 1200 x 300";
    // Asked while open: the editor opens again at the new scale, keeping the values.
    plugin.setParameter(kPan, 0.3f);
    EXPECT_EQ(askScale(1.5f), 1);
    ASSERT_NE(editor()->getFrame(), nullptr);
    EXPECT_EQ(editor()->getFrame()->getScale(), 1.5f);
    EXPECT_EQ(rectSize(), std::make_pair(600, 150));
    EXPECT_FLOAT_EQ(control(kPan)->getValue(), 0.3f);
    EXPECT_TRUE(hostLog.sizeWindow.empty()) << "offscreen there is no host window to size";
}

TEST_F(ScaledEditor, TheEnvironmentOverridesTheHost) {
    askScale(2);
    {
        support::ScopedVariable own("BRISKLET_SCALE", "3");
        EXPECT_EQ(rectSize(), std::make_pair(1200, 300));
        openOffscreen();
        EXPECT_EQ(editor()->getFrame()->getScale(), 3.0f);
        editor()->close();
    }
    for (const char* notAScale : {"", "big", "0"}) {
        support::ScopedVariable own("BRISKLET_SCALE", notAScale);
        EXPECT_EQ(rectSize(), std::make_pair(800, 200)) << "'" << notAScale << "' leaves the host's";
    }
}

// Each control, drawn at 2x, covers twice its place: its 2 x 2 pixel blocks average to its 1x
// pixels, as a native render at twice the size does.
TEST_F(ScaledEditor, The2xPanelIsThe1xPanelAtTwiceTheSize) {
    plugin.setParameter(kOsc1Form, 0.5f);
    plugin.setParameter(kLfo1Sync, 1);
    openOffscreen();
    const std::vector<uint32_t> at1 = image(400, 100);
    editor()->close();
    askScale(2);
    openOffscreen();
    const std::vector<uint32_t> at2 = image(800, 200);
    auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); };
    // Mean difference per channel between the 1x pixels and the 2x blocks over a unit rectangle.
    auto difference = [&](const CRect& r, int dx = 0) {
        double sum = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                for (int shift : {0, 8, 16}) {
                    int block = 0;
                    for (int k = 0; k < 4; ++k) block += channel(at2[(2 * y + k / 2) * 800 + 2 * (x + dx) + k % 2], shift);
                    sum += std::abs(block / 4.0 - channel(at1[y * 400 + x], shift));
                }
        return sum / (3.0 * r.width() * r.height());
    };
    EXPECT_LT(difference(CRect(0, 0, 400, 100)), 8.0);
    for (int i = 0; i < kBriskletParamCount; ++i) {
        const CControl* c = control(i);
        if (!c) continue;
        SCOPED_TRACE(plugin.getParams()[i].name);
        EXPECT_LT(difference(c->getSize()), 12.0);
        // One unit to the side is clearly not the control: the measure sees a misplacement.
        if (c->getSize().width() == 20) {
            EXPECT_GT(difference(c->getSize(), 2), difference(c->getSize()) + 4);
        }
    }
}

// The readout's text at 2x: twice as wide and tall as at 1x, and whole inside its rectangle.
TEST_F(ScaledEditor, TheReadoutsTextIsDrawnAtTwiceTheSizeInsideItsRectangle) {
    struct Ink {
        CRect box{10000, 10000, -1, -1};  // device pixels of the dark text
        CRect readout;                    // the readout's rectangle in device pixels
    };
    auto inkWhileDragging = [&](float scale) {
        askScale(scale);
        openOffscreen();
        plugin.setParameter(kVolume, 0.8f);
        editor()->idle();
        Ink ink;
        CFrame* frame = editor()->getFrame();
        CPopupKnob* volume = knob(kVolume);
        CRect slider, readout;
        volume->popupRects(CRect(0, 0, 400, 100), slider, readout);
        ink.readout = scaledRect(readout, scale);
        pointer.onAdvance = [&] {
            if (pointer.next != 1) return;
            // Inside the light ground, the dark pixels are the text's.
            for (int y = ink.readout.top + 3; y < ink.readout.bottom - 3; ++y)
                for (int x = ink.readout.left + 3; x < ink.readout.right - 3; ++x) {
                    const uint32_t p = frame->pixel(x, y);
                    if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) > 300) continue;
                    ink.box = CRect(std::min(ink.box.left, x), std::min(ink.box.top, y),
                                    std::max(ink.box.right, x + 1), std::max(ink.box.bottom, y + 1));
                }
        };
        const CPoint from = device(centre(kVolume), scale);
        pointer.press(*frame, from, kLButton, {{kLButton, from}, {kLButton, from}});
        pointer.onAdvance = nullptr;
        editor()->close();
        return ink;
    };
    const Ink at1 = inkWhileDragging(1), at2 = inkWhileDragging(2);
    ASSERT_GT(at1.box.width(), 10) << "the readout shows its text";
    EXPECT_NEAR(at2.box.width(), 2 * at1.box.width(), 3);
    EXPECT_NEAR(at2.box.height(), 2 * at1.box.height(), 3);
    EXPECT_TRUE(at2.readout.intersection(at2.box) == at2.box) << "inside its rectangle";
    EXPECT_GT(at2.box.left - at2.readout.left, 4) << "not cut at the edges";
    EXPECT_GT(at2.readout.right - at2.box.right, 4);
}

// The same movement in units, at any scale, gives the same values: a drag of 20 units is 20
// pixels at 1x and 40 at 2x, the distance on the screen that the panel's size grew by.
TEST_F(ScaledEditor, DragsGiveTheSameValuesAtEveryScale) {
    struct Drag {
        const char* what;
        int index;
        CPoint from;                  // units
        std::vector<CPoint> through;  // units
    };
    const std::vector<Drag> drags = {
        {"Pan right", kPan, CPoint(380, 70), {CPoint(390, 70), CPoint(400, 70), CPoint(420, 70)}},
        {"Volume up, then down", kVolume, CPoint(380, 25), {CPoint(380, 5), CPoint(380, 15), CPoint(381, 40)}},
        {"Osc1Form across", kOsc1Form, CPoint(20, 25), {CPoint(40, 25), CPoint(71, 25)}},
        {"the filter switch", kFilterType, CPoint(95, 42), {CPoint(95, 30), CPoint(95, 16)}},
        {"the Sync toggle", kLfo1Sync, CPoint(65, 70), {}},
    };
    auto run = [&](float scale) {
        askScale(scale);
        openOffscreen();
        std::vector<std::vector<float>> told;
        for (const Drag& d : drags) {
            plugin.setParameter(d.index, 0.5f);
            editor()->idle();
            hostLog.clearRecords();
            std::vector<PointerStep> moves;
            for (const CPoint& p : d.through) moves.push_back({kLButton, device(p, scale)});
            pointer.press(*editor()->getFrame(), device(d.from, scale), kLButton, moves);
            told.emplace_back();
            for (const auto& a : hostLog.automated) told.back().push_back(a.index == d.index ? a.value : -1);
        }
        editor()->close();
        return told;
    };
    const auto at1 = run(1);
    for (size_t i = 0; i < drags.size(); ++i) EXPECT_FALSE(at1[i].empty()) << drags[i].what;
    for (float scale : {1.25f, 2.0f, 3.0f, 4.0f}) {
        const auto scaled = run(scale);
        for (size_t i = 0; i < drags.size(); ++i) EXPECT_EQ(scaled[i], at1[i]) << drags[i].what << " at " << scale;
    }
}

// The toolkits' scale settings are the desktop's word before Xft.dpi (which the window test sets
// on its own server): GDK_SCALE first, then QT_SCALE_FACTOR.
TEST(DesktopScale, GtkThenQtSettingsComeFirst) {
    struct Case {
        const char *gtk, *qt;
        float scale;
    };
    for (const Case& c : {Case{"2", "1.5", 2}, Case{nullptr, "1.5", 1.5f}, Case{"junk", "3", 3}}) {
        const support::ScopedVariable gtk("GDK_SCALE", c.gtk), qt("QT_SCALE_FACTOR", c.qt);
        EXPECT_EQ(CFrameWindow::desktopScale(nullptr), c.scale) << (c.gtk ? c.gtk : "-") << " " << (c.qt ? c.qt : "-");
    }
}

// Every bitmap at every larger scale comes out of the module's resources as libpng (through
// cairo) reads the generator's file: the toolkit's own PNG reading is exact.
TEST(ScaledBitmaps, AreThePixelsOfTheGeneratorsFiles) {
    for (int percent : {125, 150, 175, 200, 250, 300, 400})
        for (int32_t id : {131, 132, 133, 134, 137, 139, 141, 142, 143, 145, 146, 147, 148, 149, 150}) {
            const std::string path = std::string(BITMAP_DIR) + "/" + std::to_string(percent) + "/" +
                                     std::to_string(id) + ".png";
            SCOPED_TRACE(path);
            cairo_surface_t* file = cairo_image_surface_create_from_png(path.c_str());
            ASSERT_EQ(cairo_surface_status(file), CAIRO_STATUS_SUCCESS);
            auto* bitmap = new CBitmap(id);
            const CBitmap::Pixels& drawn = bitmap->pixelsAt(percent / 100.0f);
            ASSERT_EQ(drawn.width, cairo_image_surface_get_width(file));
            ASSERT_EQ(drawn.height, cairo_image_surface_get_height(file));
            ASSERT_EQ(drawn.width, scaledPixels(bitmap->getWidth(), percent / 100.0f));
            const uint8_t* data = cairo_image_surface_get_data(file);
            const int stride = cairo_image_surface_get_stride(file);
            int differing = 0;
            for (int y = 0; y < drawn.height; ++y)
                for (int x = 0; x < drawn.width; ++x)
                    differing += (reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffff) !=
                                 drawn.pixels[y * drawn.width + x];
            EXPECT_EQ(differing, 0);
            bitmap->forget();
            cairo_surface_destroy(file);
        }
}

}  // namespace
