/*
 * Draws a knob as one frame of a bitmap strip and handles a whole drag inside a single mouse call.
 * The press puts a slider and a readout on the frame, and a polling loop turns pointer distance
 * into values until the left button is up. The knob's own value leads: moveTo changes and reports
 * it first, then copies it to the popup.
 */
#include "editor/CPopupKnob.h"

#include "framework/DisplaySpec.h"
#include "framework/Param.h"

namespace {
constexpr int32_t kReadoutWidth = 40, kReadoutHeight = 20;
constexpr float kPixelsForRange = 200.0f;  // right-or-up movement from minimum to maximum
}  // namespace

CPopupKnob::CPopupKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t frames, int32_t pitch,
                       CBitmap* strip, int32_t trackId, int32_t handleId, const CPoint& stripOffset,
                       const char* displaySpec, int32_t style)
    : CKnob(size, listener, tag, strip, nullptr, stripOffset),
      displaySpec(displaySpec),
      popupTrack(new CBitmap(trackId)),
      popupHandle(new CBitmap(handleId)),
      readoutGround(new CBitmap(kReadoutGroundBitmap)),
      style(style),
      frames(frames),
      pitch(pitch) {}

CPopupKnob::~CPopupKnob() {
    popupTrack->forget();
    popupHandle->forget();
    readoutGround->forget();
}

CPoint CPopupKnob::sourceOffset() const {
    // p: the start of the frame that holds trunc(value * span).
    int32_t p = 0;
    const float v = getValue();
    // A pitch of 0 would keep the loop below from advancing, so it shows the first frame, as a
    // negative value does.
    if (v >= 0 && pitch > 0) {
        const int32_t span = (frames - 1) * pitch;
        const int32_t t = static_cast<int32_t>(v * static_cast<float>(span));
        // Stands when no k exceeds t: at value 1, t equals the span, which is already the last
        // frame's start.
        p = t;
        for (int32_t k = 0; k <= span; k += pitch) {
            if (k > t) {
                p = k - pitch < 0 ? 0 : k - pitch;
                break;
            }
        }
    }
    CPoint source = (style & kHorizontalStrip) ? CPoint(p + offset.h, offset.v) : CPoint(offset.h, p + offset.v);
    // A strip offset can push the last frame past the strip's end: show the last whole frame.
    if (background) {
        // In a strip 100 wide, a 20-pixel knob with source.h 83 would reach 103, so it is pulled
        // back to 80.
        if (source.h + size.width() > background->getWidth()) source.h = background->getWidth() - size.width();
        if (source.v + size.height() > background->getHeight()) source.v = background->getHeight() - size.height();
    }
    return source;
}

void CPopupKnob::draw(CDrawContext* context) {
    if (background) background->drawTransparent(context, size, sourceOffset());
    markClean();
}

void CPopupKnob::popupRects(const CRect& frameSize, CRect& slider, CRect& readout) const {
    const int32_t w2 = popupTrack->getWidth(), h2 = popupTrack->getHeight();
    if (style & kPopupBeside) {
        int32_t top = (size.top + size.bottom - h2) / 2;
        if (top < 0) top = 0;
        if (top + h2 > frameSize.height()) top = frameSize.height() - h2;
        slider = CRect(size.right, top, size.right + w2, top + h2);
        readout = CRect(slider.right, top, slider.right + kReadoutWidth, top + kReadoutHeight);
    } else {
        int32_t left = (size.left + size.right - w2) / 2;
        if (left < 0) left = 0;
        // The readout's width counts in the limit because it sits right of the slider: in a
        // 400-pixel frame with a 20-pixel track, left 370 would end at 430 and becomes 340.
        if (left + w2 + kReadoutWidth > frameSize.width()) left = frameSize.width() - w2 - kReadoutWidth;
        slider = CRect(left, size.bottom, left + w2, size.bottom + h2);
        readout = CRect(slider.right, size.bottom, slider.right + kReadoutWidth, size.bottom + kReadoutHeight);
    }
}

void CPopupKnob::mouse(CDrawContext* context, CPoint& where, int32_t) {
    if (!mouseEnabled) return;
    const int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton) || restoreDefaultOnCtrlClick(context, buttons)) return;
    frame->beginEdit(tag);
    frame->setFocusView(this);
    // Read once, so the snapping and the readout text of this drag come from the same string even
    // if the spec is switched meanwhile.
    const char* spec = getDisplaySpec();
    steps = specStepCount(spec);
    const Popup popup = openPopup(context, spec);
    followPointer(context, where, buttons, popup);
    closePopup(context, popup);
    frame->endEdit(tag);
}

// A range of 0 to 1 gives 0.005 per pixel; with Shift and a zoom factor of 1.5 it gives 1/300.
float CPopupKnob::pixelRate(int32_t buttons) const {
    return (vmax - vmin) / ((buttons & kShift) ? kPixelsForRange * zoomFactor : kPixelsForRange);
}

// The slider gets a null listener because it mirrors the knob, which does the reporting. Both
// views are drawn here with update, since control stays inside mouse until the button is up.
CPopupKnob::Popup CPopupKnob::openPopup(CDrawContext* context, const char* spec) {
    CRect frameSize, sliderRect, readoutRect;
    frame->getSize(&frameSize);
    popupRects(frameSize, sliderRect, readoutRect);
    Popup popup;
    if (style & kHorizontalStrip)
        popup.slider = new CHorizontalSlider(sliderRect, nullptr, 0, sliderRect.left,
                                             sliderRect.right - popupHandle->getWidth() - 1, popupHandle, popupTrack,
                                             CPoint(0, 0), kLeft);
    else
        popup.slider = new CVerticalSlider(sliderRect, nullptr, 0, sliderRect.top,
                                           sliderRect.bottom - popupHandle->getHeight() - 1, popupHandle, popupTrack,
                                           CPoint(0, 0), kBottom);
    frame->addView(popup.slider);
    popup.slider->setValue(getValue());
    popup.slider->update(context);

    popup.readout = new CParamDisplay(readoutRect, readoutGround, 0);
    popup.readout->setFontColor(kBlackCColor);
    popup.readout->setStringConvert(specStringConvert, const_cast<char*>(spec));
    frame->addView(popup.readout);
    popup.readout->setValue(getValue());
    popup.readout->update(context);
    return popup;
}

// The first pass runs before any movement, so a click alone snaps the value to a step. The
// base and rate are re-anchored whenever the buttons change, so that pressing or releasing
// Shift in mid-drag does not make the value jump.
void CPopupKnob::followPointer(CDrawContext* context, const CPoint& start, int32_t buttons, const Popup& popup) {
    float base = getValue();
    float rate = pixelRate(buttons);
    int32_t keptButtons = buttons;
    CPoint cursor = start, last(-1, -1);
    do {
        buttons = context->getMouseButtons();
        if (!(cursor == last)) {
            last = cursor;
            // Right or up raises the value.
            const float d = static_cast<float>((cursor.h - start.h) - (cursor.v - start.v));
            if (buttons != keptButtons) {
                const float newRate = pixelRate(buttons);
                // Keeps base + rate * d equal across the change: base 0.2, d 60 and rate 0.005
                // give 0.5; at rate 1/300 the base becomes 0.3 and the result is still 0.5.
                base += (rate - newRate) * d;
                rate = newRate;
                keptButtons = buttons;
            }
            // Computed from the drag's start rather than from the last value, so clamping and
            // snapping in moveTo do not build up from pass to pass.
            moveTo(context, base + rate * d, popup);
        }
        context->getMouseLocation(cursor);
        doIdleStuff();
    } while (buttons & kLButton);
}

void CPopupKnob::moveTo(CDrawContext* context, float newValue, const Popup& popup) {
    setValue(newValue);
    bounceValue();
    if (steps) setValue(specSnap(getValue(), steps));
    if (reportIfDirty(context)) {
        popup.slider->setValue(getValue());
        popup.readout->setValue(getValue());
    }
}

void CPopupKnob::closePopup(CDrawContext* context, const Popup& popup) {
    // Passing true also releases the view, so the popup's pointers must not be used after this.
    // The redraw at the end restores what the popup covered.
    frame->removeView(popup.slider, true);
    frame->removeView(popup.readout, true);
    frame->draw(context);
}
