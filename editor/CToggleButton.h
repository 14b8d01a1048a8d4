// An on/off button: the background's upper half shows off, its lower half on.
#pragma once

#include "host/gui/vstgui.h"

class CToggleButton : public CControl {
public:
    CToggleButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons = -1) override;
};
