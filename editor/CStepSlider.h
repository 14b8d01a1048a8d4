// A small vertical switch with the few positions of its display spec's "S" count.
#pragma once

#include "host/gui/vstgui.h"

class CStepSlider : public CSlider {
public:
    CStepSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
                CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style, const char* displaySpec);
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons = -1) override;
    int32_t getSteps() const { return steps; }

private:
    const char* displaySpec;  // the parameter's spec
    int32_t steps;            // positions, 0 without an "S" count
};
