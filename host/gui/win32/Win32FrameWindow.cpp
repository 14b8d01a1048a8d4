// The Win32 window backend. The editor's child window inside the host's window is not built yet:
// no window can be made, so the frame reports itself invalid and effEditOpen answers 0. The
// editor's flag, rectangle and offscreen drawing work as on every platform.
#include "host/gui/vstgui.h"

std::unique_ptr<CFrameWindow> CFrameWindow::create(void*, CFrame&, int32_t, int32_t) { return nullptr; }
