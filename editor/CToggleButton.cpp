/*
 * Shows one half of a two-state bitmap by value and, on a left press, flips the value and tells
 * the listener.
 */
#include "editor/CToggleButton.h"

CToggleButton::CToggleButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

void CToggleButton::draw(CDrawContext* context) {
    if (background) {
        // Any nonzero value counts as on here; in a bitmap 40 high the lower half starts at row
        // 20.
        const int32_t row = getValue() != 0 ? background->getHeight() / 2 : 0;
        background->draw(context, size, CPoint(0, row));
    }
    markClean();
}

void CToggleButton::mouse(CDrawContext* context, CPoint&, int32_t) {
    if (!mouseEnabled || !(context->getMouseButtons() & kLButton)) return;
    // Any value with a whole part (1) turns off; anything below 1 turns on.
    setValue(static_cast<int32_t>(getValue()) != 0 ? 0.0f : 1.0f);
    doIdleStuff();
    if (listener) listener->valueChanged(context, this);
}
