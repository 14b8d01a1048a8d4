// The VST 3 binary interface, editor part: the plug-in's view, the host's frame around it, content
// scaling, and on Linux the host's run loop, which calls the view's timers and file handlers.
#pragma once

#include "host/vst3/base.h"

namespace vst3 {

// Describes how an editor is embedded in a host window. The host checks the platform type, gives
// the view its frame, attaches it to a native parent and later calls removed before that parent is
// destroyed. Size requests go from view to frame, and the resulting size comes back through
// onSize. On Linux the view also registers its timers and descriptors with the host's run loop.
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";  // parent: an X11 Window
inline constexpr const char* kPlatformTypeHWND = "HWND";                          // parent: a Win32 HWND

VST3_PACK_PUSH
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
    // The right and bottom edges are exclusive: left 10 and right 410 give a width of 400.
    int32 width() const { return right - left; }
    int32 height() const { return bottom - top; }
};
VST3_PACK_POP

class IPlugView;

class IPlugFrame : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    // Called by the plug-in; the host resizes its window and then answers with onSize on the same
    // view.
    virtual tresult VST3CALL resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugView : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult VST3CALL isPlatformTypeSupported(FIDString type) = 0;
    // The type string decides how parent is read, so it must be one the view has accepted in
    // isPlatformTypeSupported.
    virtual tresult VST3CALL attached(void* parent, FIDString type) = 0;
    virtual tresult VST3CALL removed() = 0;
    virtual tresult VST3CALL onWheel(float distance) = 0;
    virtual tresult VST3CALL onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3CALL onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3CALL getSize(ViewRect* size) = 0;
    virtual tresult VST3CALL onSize(ViewRect* newSize) = 0;
    virtual tresult VST3CALL onFocus(TBool state) = 0;
    // Set before attached, because a view may ask for a resize or the run loop while attaching;
    // null clears it.
    virtual tresult VST3CALL setFrame(IPlugFrame* frame) = 0;
    // Yes is kResultTrue, which is 0, so compare explicitly.
    virtual tresult VST3CALL canResize() = 0;
    // The view may change rect in place to the nearest size it accepts, so read it again after the
    // call.
    virtual tresult VST3CALL checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
    using ScaleFactor = float;
    // A factor of 1.5 means 150 percent scaling.
    virtual tresult VST3CALL setContentScaleFactor(ScaleFactor factor) = 0;
};

namespace linux_ui {

using FileDescriptor = int;
using TimerInterval = uint64;  // milliseconds

class IEventHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void VST3CALL onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void VST3CALL onTimer() = 0;
};

// Reached by querying the IPlugFrame for this iid.
class IRunLoop : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult VST3CALL registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Takes no descriptor, so the handler pointer alone identifies what to remove. Unregister
    // before the handler is destroyed, or the loop would call a dead object.
    virtual tresult VST3CALL unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult VST3CALL registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult VST3CALL unregisterTimer(ITimerHandler* handler) = 0;
};

}  // namespace linux_ui

static_assert(sizeof(ViewRect) == 16 && offsetof(ViewRect, bottom) == 12);

}  // namespace vst3
