#include "host/gui/win32/Win32FrameWindow.h"

#include <windowsx.h>

#include "host/gui/gdi/GdiFrameImage.h"
#include "host/platform/win32.h"

namespace {

constexpr const char* kClassName = "BriskletFrame";
constexpr float kWheelNotch = 120.0f;  // WHEEL_DELTA: one notch of the wheel

bool classRegistered = false;

// Called when the DLL is freed: no window of the class is left by then (each editor destroys
// its own), and a later load registers the class again with its new window procedure.
void unregisterClass() {
    UnregisterClassA(kClassName, currentModuleInstance());
    classRegistered = false;
}

// The class of the frame windows, registered with this module's instance handle. A class left
// from an earlier registration ("already exists") is just as good.
bool registerClass(WNDPROC procedure) {
    if (classRegistered) return true;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = currentModuleInstance();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    classRegistered = true;
    platform::setUnloadHook(unregisterClass);
    return true;
}

bool keyDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

// The modifiers that the toolkit's buttons carry.
int32_t modifierButtons() {
    int32_t b = 0;
    if (keyDown(VK_SHIFT)) b |= kShift;
    if (keyDown(VK_CONTROL)) b |= kControl;
    if (keyDown(VK_MENU)) b |= kAlt;
    return b;
}

int32_t virtualKeyOf(WPARAM key) {
    switch (key) {
        case VK_LEFT: return kVirtualLeft;
        case VK_UP: return kVirtualUp;
        case VK_RIGHT: return kVirtualRight;
        case VK_DOWN: return kVirtualDown;
        default: return 0;
    }
}

// Sent to a top-level window, and after it to its children, when the system moves it to a screen
// of another density (per-monitor aware hosts).
constexpr UINT kDpiChanged = 0x02E0;             // WM_DPICHANGED
constexpr UINT kDpiChangedAfterParent = 0x02E3;  // WM_DPICHANGED_AFTERPARENT
constexpr float kStandardDpi = 96.0f;            // 100 %

// The density of the screen that the window is on, as the host's DPI awareness sees it:
// GetDpiForWindow where the system has it (Windows 10), else the desktop's.
UINT dpiOf(HWND window) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window)) return dpi;
    UINT dpi = 0;
    if (HDC screen = GetDC(nullptr)) {
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

}  // namespace

float CFrameWindow::desktopScale(void* systemWindow) {
    HWND window = static_cast<HWND>(systemWindow);
    return dpiOf(window && IsWindow(window) ? window : nullptr) / kStandardDpi;
}

std::unique_ptr<CFrameWindow> CFrameWindow::create(void* systemWindow, CFrame& frame, int32_t width, int32_t height) {
    return Win32FrameWindow::create(static_cast<HWND>(systemWindow), frame, width, height);
}

std::unique_ptr<Win32FrameWindow> Win32FrameWindow::create(HWND parent, CFrame& frame, int32_t width, int32_t height) {
    if (!parent || !IsWindow(parent) || !registerClass(procedure)) return nullptr;
    std::unique_ptr<Win32FrameWindow> w(new Win32FrameWindow(frame));
    // WM_NCCREATE ties the handle to the object, so messages sent while it is made find it.
    if (!CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height, parent,
                         nullptr, currentModuleInstance(), w.get())) {
        w->window = nullptr;  // a creation that failed after WM_NCCREATE leaves no window
        return nullptr;
    }
    return w;
}

Win32FrameWindow::~Win32FrameWindow() {
    if (!window) return;
    if (GetCapture() == window) ReleaseCapture();
    // Untied first: the messages that DestroyWindow sends no longer reach this object.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

LRESULT CALLBACK Win32FrameWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32FrameWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->window = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32FrameWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    // A message may end in the host destroying the instance (from its idle during a drag): the
    // instance, and this window with it, goes only once the message has been handled.
    const AEffGUIEditor* editor = self->frame.getEditor();
    const AudioEffect::Entry entry(editor ? editor->getEffect() : nullptr);
    return self->handle(message, wParam, lParam);
}

LRESULT Win32FrameWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = window;
    switch (message) {
        case WM_ERASEBKGND: return 1;  // the paint covers every pixel: no flicker
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(hwnd, &paint)) paintInto(dc);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_PRINTCLIENT: paintInto(reinterpret_cast<HDC>(wParam)); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!frame.inMouseLoop()) press(wParam, lParam);
            return 0;
        case WM_MOUSEWHEEL: {
            if (frame.inMouseLoop()) return 0;
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
            ScreenToClient(hwnd, &at);
            frame.onWheel(CPoint(at.x, at.y), GET_WHEEL_DELTA_WPARAM(wParam) / kWheelNotch);
            return 0;
        }
        case WM_KEYDOWN:
            if (const int32_t key = virtualKeyOf(wParam); key && !frame.inMouseLoop()) {
                frame.onKeyDown(key, GetKeyState(VK_SHIFT) < 0 ? kModifierShift : 0);  // Shift with this key
                return 0;
            }
            break;
        case kDpiChanged:
        case kDpiChangedAfterParent:
            // Handled at the editor's next idle: the frame and this window are made anew there.
            frame.desktopScaleChanged(dpiOf(hwnd) / kStandardDpi);
            break;
        case WM_DESTROY:
            // Also when the host destroys its window before closing the editor: from now on
            // nothing is shown and the pointer reads as released.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            window = nullptr;
            break;
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Win32FrameWindow::paintInto(HDC dc) {
    if (const auto* image = static_cast<const GdiFrameImage*>(frame.getImage()))
        BitBlt(dc, 0, 0, image->width(), image->height(), image->dc(), 0, 0, SRCCOPY);
}

// The press goes to the frame with the mouse captured, so that the drag loop keeps the moves
// and the release even outside the window. A quick click may be released before the control
// reads the buttons: its first read gives the press itself, later reads the live state.
void Win32FrameWindow::press(WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = window;
    SetCapture(hwnd);
    pressButtons = kLButton | ((wParam & MK_MBUTTON) ? kMButton : 0) | ((wParam & MK_RBUTTON) ? kRButton : 0) |
                   ((wParam & MK_SHIFT) ? kShift : 0) | ((wParam & MK_CONTROL) ? kControl : 0) |
                   (GetKeyState(VK_MENU) < 0 ? kAlt : 0);
    pressPending = true;
    frame.onMouseDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    pressPending = false;
    if (GetCapture() == hwnd) ReleaseCapture();
}

void Win32FrameWindow::handleEvents() {
    MSG message;
    while (window && PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32FrameWindow::present(const CFrameImage& image) {
    if (!window) return;
    if (HDC dc = GetDC(window)) {
        const auto& gdiImage = static_cast<const GdiFrameImage&>(image);
        BitBlt(dc, 0, 0, gdiImage.width(), gdiImage.height(), gdiImage.dc(), 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
    }
}

// GetAsyncKeyState reads the physical buttons: with the buttons swapped the user's left button
// is the physical right one.
int32_t Win32FrameWindow::buttons() {
    if (pressPending) {
        pressPending = false;
        return pressButtons;
    }
    if (!window) return 0;
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    int32_t b = modifierButtons();
    if (keyDown(swapped ? VK_RBUTTON : VK_LBUTTON)) b |= kLButton;
    if (keyDown(VK_MBUTTON)) b |= kMButton;
    if (keyDown(swapped ? VK_LBUTTON : VK_RBUTTON)) b |= kRButton;
    return b;
}

CPoint Win32FrameWindow::location() {
    POINT at;
    if (window && GetCursorPos(&at) && ScreenToClient(window, &at)) lastLocation = CPoint(at.x, at.y);
    return lastLocation;
}
