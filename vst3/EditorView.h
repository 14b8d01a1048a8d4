// The instrument's 400 x 100 panel as a VST 3 view. attached() opens the instrument's own editor
// in the host's window (an X11 window on Linux, an HWND on Windows); on Linux the host's run loop,
// asked of the frame, calls the view's timer, which gives the editor its idle time: the plug-in
// runs no thread of its own that polls X. On Windows a timer of the parent window does the same.
//
// The view keeps its plug-in object alive, and asks it for the instrument at each call: after the
// plug-in is terminated the view stays safe to call and shows nothing.
#pragma once

#include <atomic>

#include "host/vst3/view.h"

namespace brisklet_vst3 {

class Plugin;

class EditorView final : public vst3::IPlugView,
                         public vst3::IPlugViewContentScaleSupport,
                         public vst3::linux_ui::ITimerHandler {
public:
    static constexpr vst3::uint64 kIdleMilliseconds = 30;

    explicit EditorView(Plugin& owner);
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    vst3::tresult VST3CALL queryInterface(const vst3::TUID iid, void** object) override;
    vst3::uint32 VST3CALL addRef() override;
    vst3::uint32 VST3CALL release() override;

    vst3::tresult VST3CALL isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult VST3CALL attached(void* parent, vst3::FIDString type) override;
    vst3::tresult VST3CALL removed() override;
    vst3::tresult VST3CALL onWheel(float) override { return vst3::kResultFalse; }
    vst3::tresult VST3CALL onKeyDown(vst3::char16, vst3::int16, vst3::int16) override { return vst3::kResultFalse; }
    vst3::tresult VST3CALL onKeyUp(vst3::char16, vst3::int16, vst3::int16) override { return vst3::kResultFalse; }
    vst3::tresult VST3CALL getSize(vst3::ViewRect* size) override;
    vst3::tresult VST3CALL onSize(vst3::ViewRect* newSize) override;
    vst3::tresult VST3CALL onFocus(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult VST3CALL setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult VST3CALL canResize() override { return vst3::kResultFalse; }
    vst3::tresult VST3CALL checkSizeConstraint(vst3::ViewRect* rect) override;

    vst3::tresult VST3CALL setContentScaleFactor(ScaleFactor factor) override;

    void VST3CALL onTimer() override;

    // The plug-in's side.
    bool resizeTo(int width, int height);  // the editor asks for another size
    void instrumentGone();                 // the plug-in is being terminated: close the editor

private:
    ~EditorView();
    vst3::ViewRect currentSize();
    void startIdle();
    void stopIdle();
    void closeEditor();

    std::atomic<vst3::uint32> references{1};
    Plugin& owner;                                 // referenced while the view lives
    vst3::IPlugFrame* frame = nullptr;             // the host's, not referenced (the host keeps it)
    vst3::linux_ui::IRunLoop* runLoop = nullptr;   // referenced while our timer is registered
    bool open = false;                             // the editor is open in the host's window
    void* parentWindow = nullptr;                  // the host's window it is open in
    void* timerWindow = nullptr;                   // Windows: the window whose timer idles it
};

}  // namespace brisklet_vst3
