// The three controls on an offscreen frame, driven by a scripted pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedPointer.h"
#include "editor/CPopupKnob.h"
#include "editor/CStepSlider.h"
#include "editor/CToggleButton.h"
#include "framework/DisplaySpec.h"

namespace {

const char kOscForm[] = "S5,[Rnd],[Sin],[Tri],[Sqr],[Saw]";
const char kDelayTime[] = "S10,[1/32],[1/24],[1/16],[1/12],[1/8],[1/6],[1/4],[1/3],[1/2],[1/1]";
// 49 labels put the middle entry at 0.5: 0.5 * 48 = 24, which is [+00].
const char kTune[] =
    "S49,[-24],[-23],[-22],[-21],[-20],[-19],[-18],[-17],[-16],[-15],[-14],[-13],[-12],[-11],[-10],[-09],"
    "[-08],[-07],[-06],[-05],[-04],[-03],[-02],[-01],[+00],[+01],[+02],[+03],[+04],[+05],[+06],[+07],[+08],"
    "[+09],[+10],[+11],[+12],[+13],[+14],[+15],[+16],[+17],[+18],[+19],[+20],[+21],[+22],[+23],[+24]";

// Records every report with the number of views at that moment, and redraws the control as
// the editor does.
struct Recorder : CControlListener {
    // The view count tells whether a popup was up when the report came: a lone knob gives 1, and
    // the popup adds its slider and its readout.
    struct Report {
        int32_t tag;
        float value;
        int32_t views;
    };
    void valueChanged(CDrawContext* context, CControl* control) override {
        reports.push_back({control->getTag(), control->getValue(), control->getFrame()->getNbViews()});
        control->update(context);
    }
    std::vector<Report> reports;
};

class Controls : public ::testing::Test {
protected:
    // Knob kinds as the editor makes them: 6 a round knob, 7 a waveform selector.
    CPopupKnob* knob(int x, int y, int strip, const char* spec, int kind = 6, CPoint offset = {0, 0}) {
        auto* bitmap = new CBitmap(strip);
        // Distance in pixels between neighbouring frames in the strip; the strip's width divided
        // by it gives the knob's frame count.
        const int pitch = kind == 7 ? 25 : 20;
        auto* k = new CPopupKnob(CRect(x, y, x + 20, y + 20), &recorder, 1, bitmap->getWidth() / pitch, pitch,
                                 bitmap, kind == 7 ? strip : 141, kind == 7 ? 137 : 142, offset, spec,
                                 kind == 7 ? 3 : 1);
        // Gives up only this function's reference; the knob goes on drawing with the bitmap.
        bitmap->forget();
        // A default that differs from the values the tests start from, so that a restored default
        // can be told from an untouched value.
        k->setDefaultValue(0.8f);
        frame.addView(k);
        return k;
    }
    CPoint centre(CControl* c) {
        const CRect& r = c->getSize();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Screen coordinates, so a negative dy is upwards.
    CPoint moved(CControl* c, int dx, int dy) { return {centre(c).h + dx, centre(c).v + dy}; }
    // Draws everything, as the editor's idle does after a value was stored.
    void show() {
        CDrawContext context(&frame);
        frame.draw(&context);
    }
    CToggleButton* toggle() {
        auto* bitmap = new CBitmap(132);
        auto* t = new CToggleButton(CRect(60, 65, 70, 75), &recorder, 18, bitmap);
        bitmap->forget();
        frame.addView(t);
        return t;
    }

    // Notes each new text of a drag's readout (the frame's last view while the popup is up).
    void watchReadout() {
        // Starts a fresh list, so that texts from an earlier drag do not count in the next
        // comparison.
        readouts.clear();
        // The hook stays on the pointer for later presses too, until another one replaces it.
        pointer.onAdvance = [this] {
            // Once the popup is gone the last view is the control itself, the cast gives null and
            // nothing is noted.
            auto* display = dynamic_cast<CParamDisplay*>(frame.getView(frame.getNbViews() - 1));
            if (!display) return;
            char text[256];
            display->valueText(text);
            // Idles that find the same text add one entry together, so the list holds changes of
            // the readout and not the number of idles.
            if (readouts.empty() || readouts.back() != text) readouts.push_back(text);
        };
    }

    CFrame frame{CRect(0, 0, 400, 100), nullptr, nullptr};
    ScriptedPointer pointer;
    Recorder recorder;
    std::vector<std::string> readouts;
};

TEST_F(Controls, KnobCoversItsRangeIn200PixelsAnd300WithShift) {
    struct Case {
        const char* what;
        int32_t buttons;
        int dx, dy;
        float from, expected;
    };
    // Rightward and upward pixels are summed before scaling: 50 right and 50 up make 100, and 100
    // / 200 = 0.5. With Shift the divisor is 300, so 150 pixels give the same 0.5.
    const Case cases[] = {
        {"right 200", kLButton, 200, 0, 0.0f, 1.0f},
        {"up 200", kLButton, 0, -200, 0.0f, 1.0f},
        {"right 100", kLButton, 100, 0, 0.0f, 0.5f},
        {"left 100", kLButton, -100, 0, 1.0f, 0.5f},
        {"down 100", kLButton, 0, 100, 1.0f, 0.5f},
        {"up and right add up", kLButton, 50, -50, 0.0f, 0.5f},
        {"past the end clamps", kLButton, 500, 0, 0.5f, 1.0f},
        {"shift right 300", kLButton | kShift, 300, 0, 0.0f, 1.0f},
        {"shift right 150", kLButton | kShift, 150, 0, 0.0f, 0.5f},
        {"ctrl+shift is a fine drag", kLButton | kShift | kControl, 150, 0, 0.0f, 0.5f},
    };
    CPopupKnob* k = knob(180, 15, 149, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        k->setValue(c.from);
        // The same buttons are held for the press and the move, so one rate applies to the whole
        // drag.
        pointer.press(frame, centre(k), c.buttons, {{c.buttons, moved(k, c.dx, c.dy)}});
        EXPECT_NEAR(k->getValue(), c.expected, 1e-5f);
        EXPECT_EQ(frame.getNbViews(), 1) << "the popup is gone after the drag";
    }
}

TEST_F(Controls, ShiftInMidDragChangesTheRateWithoutAJump) {
    CPopupKnob* k = knob(180, 15, 149, nullptr);
    k->setValue(0);
    show();
    // Shift goes down while the pointer rests at 100 pixels. If the new rate were applied to the
    // whole distance from the press, the value would jump from 100 / 200 = 0.5 to 100 / 300 =
    // 0.33.
    pointer.press(frame, centre(k), kLButton,
                  {{kLButton, moved(k, 100, 0)}, {kLButton | kShift, moved(k, 100, 0)},
                   {kLButton | kShift, moved(k, 130, 0)}, {kLButton, moved(k, 140, 0)}});
    std::vector<float> values;
    for (const auto& r : recorder.reports) values.push_back(r.value);
    // Four moves but three reports: the one that only adds Shift leaves the value as it was.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 0.5f, 1e-5f);
    EXPECT_NEAR(values[1], 0.6f, 1e-5f);  // 30 pixels at 1/300
    EXPECT_NEAR(values[2], 0.65f, 1e-5f); // 10 more at 1/200
}

TEST_F(Controls, WheelStepsByATenthOrAHundredthWithShift) {
    CPopupKnob* k = knob(180, 15, 149, nullptr);
    k->setValue(0.5f);
    // No press is played here; the script only supplies the modifier state that goes with the
    // wheel turn.
    pointer.steps = {{0, centre(k)}};
    frame.setPointerSource(&pointer);
    frame.onWheel(centre(k), 1);
    EXPECT_FLOAT_EQ(k->getValue(), 0.6f);
    pointer.steps = {{kShift, centre(k)}};
    // Back to the first step, because a pointer that has run past its script reports no buttons
    // and Shift would be lost.
    pointer.next = 0;
    frame.onWheel(centre(k), -1);
    EXPECT_FLOAT_EQ(k->getValue(), 0.59f);
    EXPECT_EQ(recorder.reports.size(), 2u);
    // A full step from here would reach 1.05, so the result must be held at 1.
    k->setValue(0.95f);
    pointer.steps = {{0, centre(k)}};
    pointer.next = 0;
    frame.onWheel(centre(k), 1);
    EXPECT_FLOAT_EQ(k->getValue(), 1.0f);
}

TEST_F(Controls, CtrlClickRestoresTheDefaultWithoutPopup) {
    CPopupKnob* k = knob(180, 15, 149, nullptr);
    k->setValue(0.1f);
    pointer.press(frame, centre(k), kLButton | kControl);
    EXPECT_FLOAT_EQ(k->getValue(), 0.8f);
    ASSERT_EQ(recorder.reports.size(), 1u);
    // Only the knob was in the frame when the report came, so no popup had been opened.
    EXPECT_EQ(recorder.reports[0].views, 1);

    // At the default already: nothing to report.
    pointer.press(frame, centre(k), kLButton | kControl);
    EXPECT_EQ(recorder.reports.size(), 1u);

    // Only the left button counts.
    pointer.press(frame, centre(k), kRButton, {{kRButton, moved(k, 100, 0)}});
    EXPECT_FLOAT_EQ(k->getValue(), 0.8f);
}

TEST_F(Controls, SteppedKnobSnapsOnClickAndWhileDragging) {
    CPopupKnob* k = knob(10, 15, 145, kOscForm, 7, {5, 5});
    k->setValue(0.3f);
    show();
    watchReadout();
    // Snapping goes to the nearest step: 0.3 * 4 = 1.2, which rounds to 1, and 1 / 4 = 0.25.
    pointer.press(frame, centre(k), kLButton);  // no movement
    EXPECT_FLOAT_EQ(k->getValue(), 0.25f);
    EXPECT_EQ(recorder.reports.size(), 1u);
    // The unsnapped value never shows: the first text read is already that of the step.
    EXPECT_EQ(readouts, (std::vector<std::string>{"[Sin]"}));

    // From Rnd, each 50 pixels is a step; the readout names every one.
    recorder.reports.clear();
    k->setValue(0);
    show();
    std::vector<PointerStep> moves;
    // Twenty moves of 10 pixels cover the full 200, so several moves fall within each step and
    // must not report it again.
    for (int dx = 10; dx <= 200; dx += 10) moves.push_back({kLButton, moved(k, dx, 0)});
    watchReadout();
    pointer.press(frame, centre(k), kLButton, moves);
    std::vector<float> values;
    for (const auto& r : recorder.reports) values.push_back(r.value);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // One entry more than the reports, since the starting [Rnd] is shown but is no change.
    EXPECT_EQ(readouts, (std::vector<std::string>{"[Rnd]", "[Sin]", "[Tri]", "[Sqr]", "[Saw]"}));

    // Without an S form the same click leaves the value alone.
    recorder.reports.clear();
    // The leading colon keeps this from being read as an S form, so there are no steps to snap to.
    k->setDisplaySpec(":S10,[1/32]");
    k->setValue(0.3f);
    show();
    pointer.press(frame, centre(k), kLButton);
    EXPECT_FLOAT_EQ(k->getValue(), 0.3f);
    EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(Controls, ReadoutShowsTheSpecText) {
    struct Case {
        const char* spec;
        float value;
        const char* text;
    };
    // An S form shows the label of the step, no spec shows a percentage, and a spec that starts
    // with a colon shows the plain number here.
    const Case cases[] = {
        {kDelayTime, 0, "[1/32]"}, {kDelayTime, 1, "[1/1]"}, {kTune, 0.5f, "[+00]"}, {kTune, 0, "[-24]"},
        {nullptr, 0.5f, " 50%"},   {":S10,[1/32],[1/24]", 0.5f, "0.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPopupKnob* k = knob(180, 15, 149, c.spec);
        k->setValue(c.value);
        watchReadout();
        pointer.press(frame, centre(k), kLButton);
        EXPECT_EQ(readouts, (std::vector<std::string>{c.text}));
        // Each case puts its knob in the same place, so the previous one has to go before the next
        // press.
        frame.removeView(k);
    }
}

TEST_F(Controls, PopupPlacement) {
    struct Case {
        const char* what;
        int x, y, kind, strip;
        CRect slider, readout;
    };
    // Under a round knob the slider is centred, then shifted to keep slider and readout inside. At
    // x 180 the centre is 190, and 190 - 75 = 115. At x 370 centring would give 305, but 150 + 40
    // pixels must end at 400, so it starts at 210. A waveform popup starts at the knob's right
    // edge, 5 pixels higher; at y 80 it would end at 105 and moves up to end at 100.
    const Case cases[] = {
        {"Volume, against the right edge", 370, 15, 6, 146, {210, 35, 360, 55}, {360, 35, 400, 55}},
        {"Tune, against the left edge", 35, 15, 6, 148, {0, 35, 150, 55}, {150, 35, 190, 55}},
        {"centred below", 180, 15, 6, 149, {115, 35, 265, 55}, {265, 35, 305, 55}},
        {"Osc1Form, to the right", 10, 15, 7, 145, {30, 10, 160, 40}, {160, 10, 200, 30}},
        {"Lfo1Form, to the right", 10, 60, 7, 143, {30, 55, 185, 85}, {185, 55, 225, 75}},
        {"kept inside the bottom edge", 10, 80, 7, 145, {30, 70, 160, 100}, {160, 70, 200, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPopupKnob* k = knob(c.x, c.y, c.strip, nullptr, c.kind, {5, 5});
        CRect slider, readout;
        // Asks for the rectangles directly, with the frame's bounds passed in, so no drag is
        // needed.
        k->popupRects(CRect(0, 0, 400, 100), slider, readout);
        EXPECT_EQ(slider, c.slider);
        EXPECT_EQ(readout, c.readout);
        frame.removeView(k);
    }
    // Shown during the drag.
    CPopupKnob* volume = knob(370, 15, 146, nullptr);
    // Reads the popup's views from inside a report, the moment when they are in the frame: view 0
    // is the knob, 1 the slider and 2 the readout.
    struct : CControlListener {
        void valueChanged(CDrawContext*, CControl* c) override {
            slider = c->getFrame()->getView(1)->getSize();
            readout = c->getFrame()->getView(2)->getSize();
        }
        CRect slider, readout;
    } seen;
    auto* strip = new CBitmap(146);
    auto* k = new CPopupKnob(volume->getSize(), &seen, 0, 25, 20, strip, 141, 142, {0, 0}, nullptr, 1);
    strip->forget();
    // The first knob only lent its rectangle; left in the frame it would shift the view numbers
    // the listener relies on.
    frame.removeView(volume);
    frame.addView(k);
    // The move is there to change the value, because the listener runs only on a report.
    pointer.press(frame, centre(k), kLButton, {{kLButton, moved(k, 10, 0)}});
    EXPECT_EQ(seen.slider, CRect(210, 35, 360, 55));
    EXPECT_EQ(seen.readout, CRect(360, 35, 400, 55));
}

TEST_F(Controls, ToggleFlipsOnEveryClick) {
    CToggleButton* t = toggle();
    // A value between the ends counts as off: 0.4 and 0.5 both go to 1, and only 1 goes to 0.
    const float cases[][2] = {{0.4f, 1}, {1, 0}, {0, 1}, {0.5f, 1}};
    for (const auto& c : cases) {
        t->setValue(c[0]);
        pointer.press(frame, centre(t), kLButton);
        EXPECT_EQ(t->getValue(), c[1]) << "from " << c[0];
    }
    EXPECT_EQ(recorder.reports.size(), 4u);
    pointer.press(frame, centre(t), kRButton);
    EXPECT_EQ(recorder.reports.size(), 4u);
}

TEST_F(Controls, StepSliderFollowsTheHandleAndSnaps) {
    auto* track = new CBitmap(133);
    auto* handle = new CBitmap(134);
    auto* slider = new CStepSlider(CRect(90, 15, 100, 45), &recorder, 9, 15, 37, handle, track, {0, 0}, kBottom, "S3");
    track->forget();
    handle->forget();
    slider->setDefaultValue(0);
    frame.addView(slider);
    EXPECT_EQ(slider->getSteps(), 3);
    struct Case {
        int y;
        float expected;
    };
    // The handle's centre (3 pixels below its top) follows the cursor; 1 is at the top.
    const Case cases[] = {{17, 1}, {20, 1}, {26, 0.5f}, {30, 0.5f}, {39, 0}, {44, 0}, {16, 1}};
    for (const Case& c : cases) {
        pointer.press(frame, CPoint(95, c.y), kLButton);
        EXPECT_EQ(slider->getValue(), c.expected) << "y " << c.y;
    }
    // A drag to the bottom and a Ctrl+click back to the default.
    slider->setValue(1);
    pointer.press(frame, CPoint(95, 17), kLButton, {{kLButton, CPoint(95, 28)}, {kLButton, CPoint(95, 44)}});
    EXPECT_EQ(slider->getValue(), 0);
    slider->setValue(1);
    // A plain click at this height gives 0.5, so 0 can only come from the default.
    pointer.press(frame, CPoint(95, 30), kLButton | kControl);
    EXPECT_EQ(slider->getValue(), 0);
}

// The pixels of bitmap `id` at (sx, sy), w x h, compared with the frame's at (x, y), leaving
// out the bitmap's transparent pixels when asked.
::testing::AssertionResult showsBitmapArea(const CFrame& frame, int id, int sx, int sy, int x, int y, int w, int h,
                                           bool transparent) {
    // Draws the bitmap alone into a frame of its own size, so that both sides of the comparison
    // went through the same drawing code.
    CBitmap* bitmap = new CBitmap(id);
    CFrame plain(CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()), nullptr, nullptr);
    plain.setBackground(bitmap);
    bitmap->forget();
    {
        CDrawContext context(&plain);
        plain.draw(&context);
    }
    int compared = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t want = plain.pixel(sx + i, sy + j);
            // White in the plain frame is taken as transparent, because nothing drawn there leaves
            // the background showing; the other frame may have something else behind it.
            if (transparent && want == 0xffffff) continue;
            ++compared;
            if (frame.pixel(x + i, y + j) != want)
                return ::testing::AssertionFailure() << "pixel " << i << "," << j << " differs";
        }
    // An area that is skipped entirely would otherwise pass without a single pixel checked.
    if (compared == 0) return ::testing::AssertionFailure() << "nothing to compare";
    return ::testing::AssertionSuccess();
}

TEST_F(Controls, KnobDrawsTheFrameItsValueSelects) {
    CPopupKnob* selector = knob(10, 15, 145, kOscForm, 7, {5, 5});
    struct Case {
        float value;
        int frame;
    };
    // The frame is value * 4 rounded down: 0.24 gives 0.96 and frame 0, 0.74 gives 2.96 and frame
    // 2. Only a value of 1 reaches frame 4.
    const Case cases[] = {{0, 0}, {0.24f, 0}, {0.25f, 1}, {0.5f, 2}, {0.74f, 2}, {0.75f, 3}, {0.99f, 3}, {1, 4}};
    for (const Case& c : cases) {
        selector->setValue(c.value);
        CDrawContext context(&frame);
        frame.draw(&context);
        // Frames are 25 pixels apart and the knob's offset of 5,5 moves into each, so frame 2 is
        // read from x 55, y 5.
        EXPECT_TRUE(showsBitmapArea(frame, 145, 25 * c.frame + 5, 5, 10, 15, 20, 20, true)) << c.value;
    }
    frame.removeView(selector);

    // A round knob: 25 frames over the range.
    CPopupKnob* round = knob(370, 60, 146, nullptr);
    // 25 frames have 24 steps between them, so 0.5 * 24 selects frame 12.
    for (const Case& c : {Case{0, 0}, Case{0.5f, 12}, Case{1, 24}}) {
        round->setValue(c.value);
        CDrawContext context(&frame);
        frame.draw(&context);
        EXPECT_TRUE(showsBitmapArea(frame, 146, 20 * c.frame, 0, 370, 60, 20, 20, true)) << c.value;
    }
    // A strip offset that pushes the last frame past the strip's end shows the last frame.
    CPopupKnob* pw = knob(60, 15, 148, nullptr, 6, {20, 0});
    // Frame 24 starts at 24 * 20 = 480, and the offset of 20 would move it to 500; the area at 480
    // is expected instead.
    pw->setValue(1);
    CDrawContext context(&frame);
    frame.draw(&context);
    EXPECT_TRUE(showsBitmapArea(frame, 148, 480, 0, 60, 15, 20, 20, true));
}

TEST_F(Controls, ToggleDrawsItsTwoHalves) {
    CToggleButton* t = toggle();
    for (float value : {0.0f, 1.0f}) {
        t->setValue(value);
        CDrawContext context(&frame);
        frame.draw(&context);
        // The off picture is the bitmap's top 10 rows and the on picture the 10 below. No pixel is
        // skipped here, so white ones must match as well.
        EXPECT_TRUE(showsBitmapArea(frame, 132, 0, value == 0 ? 0 : 10, 60, 65, 10, 10, false)) << value;
    }
}

}  // namespace
