/*
 * Shows the instrument's editor inside a window the host supplies and keeps it idling while it is
 * open. Attaching opens the editor and starts a platform timer, whose ticks reach the instrument
 * through onTimer; removal, destruction and instrumentGone stop the timer before closing the
 * editor. The instrument is fetched from the owner at each use and may be null, so the view can
 * outlive it. Sizes come from the instrument, and changes of size go to the host through the
 * frame.
 */
#include "vst3/EditorView.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cmath>
#include <cstring>

#include "vst3/Plugin.h"

namespace brisklet_vst3 {

using namespace vst3;

namespace {
#if defined(_WIN32)
constexpr const char* kOurPlatformType = kPlatformTypeHWND;
#else
constexpr const char* kOurPlatformType = kPlatformTypeX11EmbedWindowID;
#endif
constexpr int kPanelWidth = 400, kPanelHeight = 100;  // until the editor tells its own size
}  // namespace

EditorView::EditorView(Plugin& owner) : owner(owner) { owner.addRef(); }

// The owner's reference goes last, since dropping it may destroy the owner that the two calls
// before it still use.
EditorView::~EditorView() {
    removed();
    owner.viewClosing(this);
    owner.release();
}

tresult EditorView::queryInterface(const TUID iid, void** object) {
    if (object == nullptr) return kInvalidArgument;
    // Each interface has its own address within the object, hence the casts; FUnknown goes through
    // IPlugView so that it gives one fixed pointer.
    if (FUnknown::iid.is(iid) || IPlugView::iid.is(iid)) *object = static_cast<IPlugView*>(this);
    else if (IPlugViewContentScaleSupport::iid.is(iid)) *object = static_cast<IPlugViewContentScaleSupport*>(this);
    else if (linux_ui::ITimerHandler::iid.is(iid)) *object = static_cast<linux_ui::ITimerHandler*>(this);
    else {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 EditorView::addRef() { return references.fetch_add(1) + 1; }

uint32 EditorView::release() {
    // fetch_sub returns the count before the subtraction: from 1 it leaves 0 and the view deletes
    // itself. The result is a local because no member may be read after that.
    const uint32 left = references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

tresult EditorView::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kOurPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult EditorView::attached(void* parent, FIDString type) {
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
    binding::Instrument* instrument = owner.instrument();
    if (open || instrument == nullptr) return kResultFalse;
    if (!instrument->openEditor(parent)) return kResultFalse;
    open = true;
    // Set before startIdle, which on Windows puts its timer on this window and does nothing while
    // it is null.
    parentWindow = parent;
    startIdle();
    return kResultOk;
}

tresult EditorView::removed() {
    stopIdle();
    closeEditor();
    return kResultOk;
}

void EditorView::closeEditor() {
    if (!open) return;
    // Cleared before the instrument is called, so a nested call or a timer tick finds the editor
    // already closed.
    open = false;
    parentWindow = nullptr;
    if (binding::Instrument* instrument = owner.instrument()) instrument->closeEditor();
}

void EditorView::instrumentGone() {
    stopIdle();
    closeEditor();
}

ViewRect EditorView::currentSize() {
    int width = kPanelWidth, height = kPanelHeight;
    if (binding::Instrument* instrument = owner.instrument()) {
        int w = 0, h = 0;
        if (instrument->editorSize(w, h)) width = w, height = h;
    }
    return ViewRect{0, 0, width, height};
}

tresult EditorView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    *size = currentSize();
    return kResultOk;
}

tresult EditorView::onSize(ViewRect* newSize) { return newSize != nullptr ? kResultOk : kInvalidArgument; }

// Keeps the top left corner and forces the editor's own size: with a 400 by 100 panel, a rect from
// 10 to 900 across comes back as 10 to 410.
tresult EditorView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    const ViewRect size = currentSize();
    rect->right = rect->left + size.width();
    rect->bottom = rect->top + size.height();
    return kResultOk;
}

tresult EditorView::setFrame(IPlugFrame* newFrame) {
    // The timer belongs to the frame's run loop.
    stopIdle();
    frame = newFrame;
    // Without a frame, attached could start no timer on the run loop, so an editor already open
    // gets its timer here.
    if (open) startIdle();
    return kResultOk;
}

tresult EditorView::setContentScaleFactor(ScaleFactor factor) {
    if (!std::isfinite(factor) || factor <= 0) return kInvalidArgument;
    binding::Instrument* instrument = owner.instrument();
    if (instrument == nullptr) return kResultFalse;
    const ViewRect before = currentSize();
    instrument->setEditorScale(factor);
    ViewRect after = currentSize();
    // The host is asked to resize only if the new scale really changed the size.
    if ((after.width() != before.width() || after.height() != before.height()) && frame != nullptr)
        frame->resizeView(this, &after);
    return kResultOk;
}

bool EditorView::resizeTo(int width, int height) {
    if (frame == nullptr || width <= 0 || height <= 0) return false;
    ViewRect size{0, 0, width, height};
    return frame->resizeView(this, &size) == kResultOk;
}

void EditorView::onTimer() {
    if (!open) return;
    if (binding::Instrument* instrument = owner.instrument()) instrument->idleEditor();
}

#if defined(_WIN32)
// Windows hosts have no run loop to offer: a timer of the parent window idles the editor, on the
// thread that owns the window (the host's UI thread). Its id is the view.
namespace {
void CALLBACK idleTimer(HWND, UINT, UINT_PTR id, DWORD) { reinterpret_cast<EditorView*>(id)->onTimer(); }
}  // namespace

void EditorView::startIdle() {
    if (timerWindow != nullptr || parentWindow == nullptr) return;
    if (SetTimer(static_cast<HWND>(parentWindow), reinterpret_cast<UINT_PTR>(this), kIdleMilliseconds, idleTimer) != 0)
        timerWindow = parentWindow;
}

void EditorView::stopIdle() {
    if (timerWindow == nullptr) return;
    // KillTimer needs the same window and id that SetTimer got, which is why timerWindow is kept.
    KillTimer(static_cast<HWND>(timerWindow), reinterpret_cast<UINT_PTR>(this));
    timerWindow = nullptr;
}
#else
void EditorView::startIdle() {
    if (frame == nullptr || runLoop != nullptr) return;
    void* found = nullptr;
    if (frame->queryInterface(linux_ui::IRunLoop::iid.bytes, &found) != kResultOk || found == nullptr) return;
    runLoop = static_cast<linux_ui::IRunLoop*>(found);
    // runLoop stays set only while the timer is registered; on failure the reference from
    // queryInterface is given back, and a later startIdle can try again.
    if (runLoop->registerTimer(this, kIdleMilliseconds) != kResultOk) {
        runLoop->release();
        runLoop = nullptr;
    }
}

void EditorView::stopIdle() {
    if (runLoop == nullptr) return;
    runLoop->unregisterTimer(this);
    runLoop->release();
    runLoop = nullptr;
}
#endif

}  // namespace brisklet_vst3
