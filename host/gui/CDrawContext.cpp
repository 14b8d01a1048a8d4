// CDrawContext's portable part: the live pointer, and the outline and line drawn from filled
// rectangles. The rest of its drawing comes from the drawing backend.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/gui/vstgui.h"

int32_t CDrawContext::getMouseButtons() {
    CPointerSource* source = frame->pointer();
    return source ? source->buttons() : 0;
}

void CDrawContext::getMouseLocation(CPoint& where) {
    if (CPointerSource* source = frame->pointer()) where = frame->toUnits(source->location());
}

void CDrawContext::frameRect(const CRect& rect, CColor colour) {
    if (rect.isEmpty()) return;
    fillRect(CRect(rect.left, rect.top, rect.right, rect.top + 1), colour);
    fillRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), colour);
    fillRect(CRect(rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1), colour);
    fillRect(CRect(rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1), colour);
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to, CColor colour) {
    // Whole pixels along the longer axis, the other coordinate rounded (Bresenham's choice).
    const int32_t dx = to.h - from.h, dy = to.v - from.v;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    for (int32_t i = 0; i <= steps; ++i) {
        const double t = steps ? static_cast<double>(i) / steps : 0;
        const int32_t x = from.h + static_cast<int32_t>(std::round(dx * t));
        const int32_t y = from.v + static_cast<int32_t>(std::round(dy * t));
        fillRect(CRect(x, y, x + 1, y + 1), colour);
    }
}
