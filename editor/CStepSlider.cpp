/*
 * A vertical slider that sets its value from the cursor's absolute position and snaps it to the
 * spec's steps, counted once at construction. One mouse call holds the whole drag between
 * beginEdit and endEdit.
 */
#include "editor/CStepSlider.h"

#include "framework/DisplaySpec.h"

CStepSlider::CStepSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
                         CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style,
                         const char* displaySpec)
    : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style | kVertical),
      displaySpec(displaySpec),
      steps(specStepCount(displaySpec)) {}

void CStepSlider::mouse(CDrawContext* context, CPoint& where, int32_t) {
    if (!mouseEnabled) return;
    int32_t buttons = context->getMouseButtons();
    if (restoreDefaultOnCtrlClick(context, buttons) || !(buttons & kLButton)) return;

    // The handle's centre follows the cursor.
    const int32_t delta = size.top + offsetHandle.v + heightHandle / 2 - 1;
    float oldValue = getValue();
    int32_t keptButtons = buttons;
    frame->beginEdit(tag);
    frame->setFocusView(this);
    while (buttons & kLButton) {
        // oldValue follows the value while Shift is up and freezes when Shift goes down, as the
        // centre for fine movement.
        if (buttons != keptButtons && (buttons & kShift)) {
            keptButtons = buttons;
            oldValue = getValue();
        } else if (!(buttons & kShift)) {
            oldValue = getValue();
        }
        float v = static_cast<float>(where.v - delta) / static_cast<float>(maxPos - minPos);
        // With a travel of 20 and the cursor 5 pixels below delta, 0.25 becomes 0.75, since the
        // bottom is the minimum.
        if (style & (kBottom | kRight)) v = 1.0f - v;
        // With oldValue 0.5 and a zoom factor of 1.5, a cursor at 0.8 gives 0.7.
        if (buttons & kShift) v = oldValue + (v - oldValue) / zoomFactor;
        setValue(v);
        bounceValue();
        if (steps) setValue(specSnap(getValue(), steps));
        reportIfDirty(context);
        context->getMouseLocation(where);
        doIdleStuff();
        buttons = context->getMouseButtons();
    }
    frame->endEdit(tag);
}
