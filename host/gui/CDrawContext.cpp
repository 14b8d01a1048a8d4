// CDrawContext's portable part: the live pointer. Its drawing comes from the drawing backend.
#include "host/gui/vstgui.h"

int32_t CDrawContext::getMouseButtons() {
    CPointerSource* source = frame->pointer();
    return source ? source->buttons() : 0;
}

void CDrawContext::getMouseLocation(CPoint& where) {
    if (CPointerSource* source = frame->pointer()) where = source->location();
}
