/*
 * Implements the common control and the knob, slider and value display built on it. Input steps
 * the value, clamps it and tells the listener; drawing happens later, when the frame finds that
 * the value differs from the one last drawn or that the dirty flag is set. Each draw ends with
 * markClean, which closes that cycle. Bitmaps are shared by reference count: a control remembers
 * those it is given and forgets them when it goes.
 */
#include <cstdio>

#include "host/gui/vstgui.h"

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : size(size), listener(listener), tag(tag), background(background) {
    if (background) background->remember();
}

CControl::~CControl() {
    if (background) background->forget();
}

void CControl::setBackground(CBitmap* bitmap) {
    // The new bitmap is remembered before the old one is forgotten, so setting the same bitmap
    // again can't drop its last reference.
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    setDirty();
}

void CControl::draw(CDrawContext* context) {
    if (background) background->draw(context, size);
    markClean();
}

void CControl::mouse(CDrawContext*, CPoint&, int32_t) {}
bool CControl::onWheel(CDrawContext*, const CPoint&, float, int32_t) { return false; }
bool CControl::onKeyDown(int32_t, int32_t) { return false; }

void CControl::bounceValue() {
    const float v = getValue();
    if (v > vmax) setValue(vmax);
    else if (v < vmin) setValue(vmin);
}

// A value drawn at 0.5 that now reads 0.6 counts as dirty even if the flag was not set.
bool CControl::isDirty() const { return dirty || getValue() != drawnValue; }

void CControl::setDirty(bool state) {
    dirty = state;
    // Clearing the flag must also record the current value, or isDirty would still see a
    // difference.
    if (!state) drawnValue = getValue();
}

void CControl::markClean() {
    drawnValue = getValue();
    dirty = false;
}

void CControl::update(CDrawContext* context) {
    if (!isDirty()) return;
    // Going through the frame repaints the background and overlapping views too, clipped to this
    // control.
    if (context && frame) frame->drawRect(context, size);
    else if (context) draw(context);
}

void CControl::doIdleStuff() {
    if (frame && frame->getEditor()) frame->getEditor()->doIdleStuff();
    else if (frame) frame->idle();
}

// Reporting leaves the control dirty, so a second call before the next draw reports again.
bool CControl::reportIfDirty(CDrawContext* context) {
    if (!isDirty()) return false;
    if (listener) listener->valueChanged(context, this);
    return true;
}

bool CControl::restoreDefaultOnCtrlClick(CDrawContext* context, int32_t buttons) {
    // The match is exact: with Shift held as well, this is not a reset. A matching click returns
    // true even if the value was already the default.
    if (buttons != (kLButton | kControl)) return false;
    setValue(getDefaultValue());
    reportIfDirty(context);
    return true;
}

void CControl::stepValue(CDrawContext* context, float delta) {
    setValue(getValue() + delta);
    // Clamping comes before the report, so the listener sees a value in range: 0.95 stepped by 0.1
    // with vmax 1 is reported as 1. Unlike reportIfDirty, this reports even when the value stays
    // at its limit.
    bounceValue();
    if (listener) listener->valueChanged(context, this);
}

bool CControl::stepOnWheel(CDrawContext* context, float distance, int32_t buttons) {
    if (!mouseEnabled) return false;
    // Shift makes the step ten times finer: with wheelInc 0.1, a distance of -2 steps by -0.2, or
    // by -0.02 with Shift.
    stepValue(context, distance * ((buttons & kShift) ? wheelInc * 0.1f : wheelInc));
    return true;
}

bool CControl::stepOnKey(int32_t virtualKey, int32_t modifiers) {
    const float step = (modifiers & kModifierShift) ? wheelInc * 0.1f : wheelInc;
    // Keys arrive without a drawing context, so the listener gets null for it. Other keys return
    // false, which travels back through the frame to the editor's caller.
    switch (virtualKey) {
        case kVirtualUp:
        case kVirtualRight: stepValue(nullptr, step); return true;
        case kVirtualDown:
        case kVirtualLeft: stepValue(nullptr, -step); return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
CKnob::CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset)
    : CControl(size, listener, tag, background), handle(handle), offset(offset) {
    if (handle) handle->remember();
}

CKnob::~CKnob() {
    if (handle) handle->forget();
}

void CKnob::draw(CDrawContext* context) {
    if (background) background->drawTransparent(context, size, offset);
    markClean();
}

bool CKnob::onWheel(CDrawContext* context, const CPoint&, float distance, int32_t buttons) {
    return stepOnWheel(context, distance, buttons);
}

bool CKnob::onKeyDown(int32_t virtualKey, int32_t modifiers) { return stepOnKey(virtualKey, modifiers); }

// ---------------------------------------------------------------------------------------------
CSlider::CSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
                 CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style)
    : CControl(size, listener, tag, background),
      minPos(minPos),
      maxPos(maxPos),
      handle(handle),
      offset(offset),
      style(style) {
    if (handle) {
        handle->remember();
        widthHandle = handle->getWidth();
        heightHandle = handle->getHeight();
    }
}

CSlider::~CSlider() {
    if (handle) handle->forget();
}

CPoint CSlider::handlePosition() const {
    // Maps the value to a pixel between minPos and maxPos, which are frame coordinates and not
    // relative to size. With a range of 0 to 1, minPos 10 and maxPos 110, 0.25 gives 35; with
    // kBottom or kRight it is mirrored to 0.75 and gives 85. vmax must differ from vmin, as their
    // difference is the divisor.
    float v = (getValue() - vmin) / (vmax - vmin);
    if (style & (kBottom | kRight)) v = 1 - v;
    const int32_t along = minPos + static_cast<int32_t>(v * static_cast<float>(maxPos - minPos));
    if (style & kHorizontal) return {along + offsetHandle.h, size.top + offsetHandle.v};
    return {size.left + offsetHandle.h, along + offsetHandle.v};
}

void CSlider::draw(CDrawContext* context) {
    if (background) background->draw(context, size, offset);
    if (handle) {
        const CPoint at = handlePosition();
        handle->drawTransparent(context, CRect(at.h, at.v, at.h + widthHandle, at.v + heightHandle));
    }
    markClean();
}

bool CSlider::onWheel(CDrawContext* context, const CPoint&, float distance, int32_t buttons) {
    return stepOnWheel(context, distance, buttons);
}

bool CSlider::onKeyDown(int32_t virtualKey, int32_t modifiers) { return stepOnKey(virtualKey, modifiers); }

// ---------------------------------------------------------------------------------------------
CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, 0, background), style(style) {
    // The frame passes over views with the mouse disabled, so clicks and wheel turns reach
    // whatever lies beneath.
    mouseEnabled = false;
}

void CParamDisplay::setStringConvert(StringConvert newConvert, void* newUserData) {
    convert = newConvert;
    userData = newUserData;
    // The same value may now read differently, which comparing values alone would not notice.
    setDirty();
}

void CParamDisplay::valueText(char text[256]) const {
    // Emptied first, so a converter that writes nothing leaves an empty string. The converter is
    // not told the capacity and must stay within 256 bytes; without one, 0.5 reads "0.50".
    text[0] = 0;
    if (convert) convert(getValue(), text, userData);
    else std::snprintf(text, 256, "%.2f", static_cast<double>(getValue()));
}

void CParamDisplay::draw(CDrawContext* context) {
    if (background) background->draw(context, size);
    char text[256];
    valueText(text);
    context->setFont(font);
    context->setFontColor(fontColor);
    context->drawString(text, size);
    markClean();
}
