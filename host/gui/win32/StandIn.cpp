// Stand-in for the toolkit's drawing and window on Windows until its GDI drawing and Win32 window
// exist: bitmaps know their size (so the editor's rectangle is right), nothing is drawn, and a
// frame inside a host window cannot be made, so the editor does not open.
#include <algorithm>

#include "host/gui/vstgui.h"
#include "host/platform/win32.h"

class X11Window {};

// Leaves early, with width and height untouched, when the resource is missing or too short to hold
// the header.
CBitmap::CBitmap(int32_t resourceID) {
    const HMODULE module = currentModuleInstance();
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(resourceID), RT_BITMAP);
    if (!resource) return;
    // A BITMAP resource starts with its BITMAPINFOHEADER.
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, resource)));
    if (!header || SizeofResource(module, resource) < sizeof(BITMAPINFOHEADER)) return;
    width = header->biWidth;
    // The height in the header is negative for a top-down bitmap: -64 gives 64 here.
    height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
}

CBitmap::~CBitmap() = default;

// Dropping the last reference deletes the object, so a caller must not use the bitmap after giving
// up its own.
void CBitmap::forget() {
    if (--references == 0) delete this;
}

void CBitmap::draw(CDrawContext*, const CRect&, const CPoint&) {}
void CBitmap::drawTransparent(CDrawContext*, const CRect&, const CPoint&) {}

CDrawContext::CDrawContext(CFrame* frame) : frame(frame), cr(nullptr) {}
CDrawContext::~CDrawContext() = default;
int32_t CDrawContext::getMouseButtons() { return 0; }
void CDrawContext::getMouseLocation(CPoint&) {}
void CDrawContext::drawString(const char*, const CRect&) {}

// The rectangle is moved to the origin and keeps its extent: (10, 20, 110, 70) becomes (0, 0, 100,
// 50). The frame counts as valid only when no host window is given.
CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor)
    : size(0, 0, size.width(), size.height()), editor(editor), valid(systemWindow == nullptr) {}

CFrame::~CFrame() {
    for (CControl* view : views) delete view;
    if (background) background->forget();
}

// The new bitmap is remembered before the old one is forgotten. Setting the same bitmap again
// takes its count from 1 to 2 and back to 1; the other order would delete it.
void CFrame::setBackground(CBitmap* bitmap) {
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
}

// The frame owns the view from here on: the destructor deletes it unless removeView takes it out
// first.
bool CFrame::addView(CControl* view) {
    if (!view) return false;
    view->setFrame(this);
    views.push_back(view);
    return true;
}

// With withForget the view is deleted; without it the caller gets it back, detached from the
// frame.
bool CFrame::removeView(CControl* view, bool withForget) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    views.erase(it);
    // Otherwise onKeyDown would call a view that has left the frame and may be deleted.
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
void CFrame::draw(CDrawContext*) {}
void CFrame::drawRect(CDrawContext*, const CRect&) {}
void CFrame::onMouseDown(const CPoint&) {}
void CFrame::onWheel(const CPoint&, float) {}
bool CFrame::onKeyDown(int32_t virtualKey, int32_t modifiers) {
    return focusView && focusView->onKeyDown(virtualKey, modifiers);
}
void CFrame::idle() {}
void CFrame::present() {}
unsigned long CFrame::windowId() const { return 0; }
CPointerSource* CFrame::pointer() const { return pointerOverride; }
uint32_t CFrame::pixel(int32_t, int32_t) const { return 0; }
bool CFrame::writePng(const char*) const { return false; }
