#include "editor/CPopupKnob.h"

#include "framework/DisplaySpec.h"

namespace {
constexpr int32_t kReadoutGround = 131;
constexpr int32_t kReadoutWidth = 40, kReadoutHeight = 20;
}  // namespace

CPopupKnob::CPopupKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t frames, int32_t pitch,
                       CBitmap* strip, int32_t trackId, int32_t handleId, const CPoint& stripOffset,
                       const char* displaySpec, int32_t style)
    : CKnob(size, listener, tag, strip, nullptr, stripOffset),
      displaySpec(displaySpec),
      popupTrack(new CBitmap(trackId)),
      popupHandle(new CBitmap(handleId)),
      readoutGround(new CBitmap(kReadoutGround)),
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
    if (v >= 0 && pitch > 0) {
        const int32_t span = (frames - 1) * pitch;
        const int32_t t = static_cast<int32_t>(v * static_cast<float>(span));
        p = t;
        for (int32_t k = 0; k <= span; k += pitch) {
            if (k > t) {
                p = k - pitch < 0 ? 0 : k - pitch;
                break;
            }
        }
    }
    CPoint source = (style & 1) ? CPoint(p + offset.h, offset.v) : CPoint(offset.h, p + offset.v);
    // A strip offset can push the last frame past the strip's end: show the last whole frame.
    if (background) {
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
    if (style & 2) {
        int32_t top = (size.top + size.bottom - h2) / 2;
        if (top < 0) top = 0;
        if (top + h2 > frameSize.height()) top = frameSize.height() - h2;
        slider = CRect(size.right, top, size.right + w2, top + h2);
        readout = CRect(slider.right, top, slider.right + kReadoutWidth, top + kReadoutHeight);
    } else {
        int32_t left = (size.left + size.right - w2) / 2;
        if (left < 0) left = 0;
        if (left + w2 + kReadoutWidth > frameSize.width()) left = frameSize.width() - w2 - kReadoutWidth;
        slider = CRect(left, size.bottom, left + w2, size.bottom + h2);
        readout = CRect(slider.right, size.bottom, slider.right + kReadoutWidth, size.bottom + kReadoutHeight);
    }
}

void CPopupKnob::mouse(CDrawContext* context, CPoint& where, int32_t) {
    if (!mouseEnabled) return;
    int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) return;
    if (buttons == (kLButton | kControl)) {
        setValue(getDefaultValue());
        if (isDirty() && listener) listener->valueChanged(context, this);
        return;
    }

    const float range = vmax - vmin;
    float base = getValue();
    int32_t keptButtons = buttons;
    float rate = range / ((buttons & kShift) ? 200.0f * zoomFactor : 200.0f);
    const CPoint start = where;
    CPoint cursor = where, last(-1, -1);

    frame->beginEdit(tag);
    frame->setFocusView(this);
    CRect frameSize;
    frame->getSize(&frameSize);
    const char* spec = getDisplaySpec();
    steps = specStepCount(spec);

    CRect sliderRect, readoutRect;
    popupRects(frameSize, sliderRect, readoutRect);
    CSlider* slider;
    if (style & 1)
        slider = new CHorizontalSlider(sliderRect, nullptr, 0, sliderRect.left,
                                       sliderRect.right - popupHandle->getWidth() - 1, popupHandle, popupTrack,
                                       CPoint(0, 0), kLeft);
    else
        slider = new CVerticalSlider(sliderRect, nullptr, 0, sliderRect.top,
                                     sliderRect.bottom - popupHandle->getHeight() - 1, popupHandle, popupTrack,
                                     CPoint(0, 0), kBottom);
    frame->addView(slider);
    slider->setValue(getValue());
    slider->update(context);

    auto* readout = new CParamDisplay(readoutRect, readoutGround, 0);
    readout->setFontColor(kBlackCColor);
    readout->setStringConvert(specStringConvert, const_cast<char*>(spec));
    frame->addView(readout);
    readout->setValue(getValue());
    readout->update(context);

    do {
        buttons = context->getMouseButtons();
        if (!(cursor == last)) {
            last = cursor;
            // Right or up raises the value.
            const float d = static_cast<float>((cursor.h - start.h) - (cursor.v - start.v));
            if (buttons != keptButtons) {
                // Re-anchor, so that pressing or releasing Shift does not make the value jump.
                const float newRate = range / ((buttons & kShift) ? 200.0f * zoomFactor : 200.0f);
                base += (rate - newRate) * d;
                rate = newRate;
                keptButtons = buttons;
            }
            setValue(base + rate * d);
            bounceValue();
            if (steps) setValue(specSnap(getValue(), steps));
            if (isDirty()) {
                if (listener) listener->valueChanged(context, this);
                slider->setValue(getValue());
                readout->setValue(getValue());
            }
        }
        context->getMouseLocation(cursor);
        doIdleStuff();
    } while (buttons & kLButton);

    frame->removeView(slider, true);
    frame->removeView(readout, true);
    frame->draw(context);
    frame->endEdit(tag);
}
