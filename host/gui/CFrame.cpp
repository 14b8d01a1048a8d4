/*
 * Holds an editor's views and background, draws them into an image, shows that image in a child
 * window if there is one, and hands mouse, wheel and key input to the views. Views are laid out in
 * units, while the image, the window and incoming positions use device pixels; toUnits and
 * scaledRect convert between them. Input and idling run inside a BusyScope, which tells the editor
 * that the frame cannot be deleted yet.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "host/gui/vstgui.h"

float nearestScaleStep(float requested) {
    // NaN would fail every comparison below and come out as the first step.
    if (std::isnan(requested)) return 1.0f;
    // Clamping lets infinity reach the last step; unclamped, all its distances would be equal and
    // the first step would win.
    const float clamped = std::clamp(requested, kScaleSteps[0], kScaleSteps[std::size(kScaleSteps) - 1]);
    float nearest = kScaleSteps[0];
    for (float step : kScaleSteps)
        if (std::fabs(step - clamped) < std::fabs(nearest - clamped)) nearest = step;
    return nearest;
}

float scaleFromText(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // The whole text must be a number: "1.5" gives 1.5, but "1.5x", "-1" and "inf" give 0, meaning
    // no scale.
    return end != text && *end == 0 && std::isfinite(value) && value > 0 ? value : 0;
}

int32_t scaledPixels(int32_t units, float scale) {
    // Halves round away from zero: 3 units at 1.5 are 4.5, so 5 pixels.
    return static_cast<int32_t>(std::lround(units * static_cast<double>(scale)));
}

CRect scaledRect(const CRect& units, float scale) {
    // Edges are scaled, not widths, so neighbours still meet: at 1.5, spans 0 to 3 and 3 to 6
    // become 0 to 5 and 5 to 9.
    return {scaledPixels(units.left, scale), scaledPixels(units.top, scale), scaledPixels(units.right, scale),
            scaledPixels(units.bottom, scale)};
}

CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor, float scale)
    : size(0, 0, size.width(), size.height()),
      scale(scale),
      pixelSize(scaledRect(this->size, scale)),
      editor(editor),
      image(CFrameImage::create(pixelSize.width(), pixelSize.height())) {
    // Without a system window the image alone makes the frame valid, which is how renderToPng
    // draws offscreen.
    valid = image != nullptr;
    if (valid && systemWindow) {
        window = CFrameWindow::create(systemWindow, *this, pixelSize.width(), pixelSize.height());
        valid = window != nullptr;
    }
}

CPoint CFrame::toUnits(const CPoint& device) const {
    if (scale == 1.0f) return device;
    // Rounding down keeps positions left of or above the frame outside it: at 1.5, pixel -1 gives
    // unit -1, where truncation would give 0.
    return {static_cast<int32_t>(std::floor(device.h / scale)), static_cast<int32_t>(std::floor(device.v / scale))};
}

void CFrame::desktopScaleChanged(float newScale) {
    if (editor) editor->desktopScaleChanged(newScale);
}

CFrame::~CFrame() {
    for (CControl* view : views) delete view;
    views.clear();
    if (background) background->forget();
    window.reset();
}

void CFrame::setBackground(CBitmap* bitmap) {
    // Counted up before the old one is let go, since setting the same bitmap again could otherwise
    // delete it.
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
}

bool CFrame::addView(CControl* view) {
    if (!view) return false;
    view->setFrame(this);
    // The frame now owns the view. Later views are drawn over earlier ones, so input searches the
    // list from the back.
    views.push_back(view);
    return true;
}

bool CFrame::removeView(CControl* view, bool withForget) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    views.erase(it);
    // Otherwise onKeyDown would go on sending keys to a view that has left the frame.
    if (focusView == view) focusView = nullptr;
    if (withForget) delete view;
    else view->setFrame(nullptr);
    return true;
}

bool CFrame::getSize(CRect* rect) const {
    if (!rect) return false;
    *rect = size;
    return true;
}

void CFrame::beginEdit(int32_t tag) {
    if (editor) editor->beginEdit(tag);
}

void CFrame::endEdit(int32_t tag) {
    if (editor) editor->endEdit(tag);
}

void CFrame::draw(CDrawContext* context) { drawRect(context, size); }

void CFrame::drawRect(CDrawContext* context, const CRect& rect) {
    const CRect outer = context->getClipRect();
    context->setClipRect(outer.intersection(rect));
    if (background) background->draw(context, size);
    for (CControl* view : views)
        if (view->getSize().rectOverlap(rect)) view->draw(context);
    context->setClipRect(outer);
    markDrawn();
}

namespace {
// Counts a running handler for CFrame::isBusy. It is also an entry into the instance: a host
// that destroys the instance from inside the handler has it deleted once the handler is done.
class BusyScope {
public:
    BusyScope(const AEffGUIEditor* editor, int32_t& depth) : entry(editor ? editor->getEffect() : nullptr), depth(depth) {
        // A count, not a flag, because handlers nest: a mouse loop calling doIdleStuff runs idle
        // inside onMouseDown, taking it to 2.
        ++depth;
    }
    ~BusyScope() { --depth; }  // before the entry ends, so the frame is free to go with it
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const AudioEffect::Entry entry;
    int32_t& depth;
};
}  // namespace

void CFrame::onMouseDown(const CPoint& device) {
    BusyScope running(editor, busy);
    const CPoint where = toUnits(device);
    focusView = nullptr;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CControl* view = *it;
        if (!view->getMouseEnabled() || !view->getSize().pointInside(where)) continue;
        CDrawContext context(this);
        CPoint at = where;
        mouseLoop = true;
        view->mouse(&context, at);
        mouseLoop = false;
        // The handler may have changed the list of views, so the iterator is not used again.
        return;
    }
}

void CFrame::onWheel(const CPoint& device, float distance) {
    BusyScope running(editor, busy);
    const CPoint where = toUnits(device);
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CControl* view = *it;
        if (!view->getMouseEnabled() || !view->getSize().pointInside(where)) continue;
        CDrawContext context(this);
        CPointerSource* source = pointer();
        view->onWheel(&context, where, distance, source ? source->buttons() : 0);
        return;
    }
}

bool CFrame::onKeyDown(int32_t virtualKey, int32_t modifiers) {
    BusyScope running(editor, busy);
    return focusView && focusView->onKeyDown(virtualKey, modifiers);
}

void CFrame::idle() {
    BusyScope running(editor, busy);
    if (window) window->handleEvents();
    if (CPointerSource* source = pointer()) source->advance();
    CDrawContext context(this);
    // Events come before this, so what they change is drawn and presented in the same pass. The
    // size is read afresh each turn in case drawing alters the list.
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i]->isDirty()) drawRect(&context, views[i]->getSize());
    present();
}

void CFrame::present() {
    // An abandoned frame shows nothing more: its editor has closed, and the host may have
    // destroyed the window it was in.
    if (!damaged || abandoned) return;
    damaged = false;
    if (window && image) window->present(*image);
}

CPointerSource* CFrame::pointer() const {
    // With no source getMouseButtons answers 0, so a mouse loop still running sees the button as
    // released.
    if (abandoned) return nullptr;
    if (pointerOverride) return pointerOverride;
    return window.get();
}

uint32_t CFrame::pixel(int32_t x, int32_t y) const {
    if (!image || x < 0 || y < 0 || x >= pixelSize.width() || y >= pixelSize.height()) return 0;
    return image->pixel(x, y);
}

bool CFrame::writePng(const char* path) const { return image && path && image->writePng(path); }
