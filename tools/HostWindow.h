// A top-level window on the user's display that holds a plug-in's editor: the command-line
// host's window and the test host's. Only the host side uses it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// How a desktop tells a program's window: its class (WM_CLASS, which launchers match) and icon.
struct WindowIdentity {
    std::string instance;             // WM_CLASS's first text, "brisklet"
    std::string className;            // its second, "Brisklet"
    std::vector<unsigned long> icon;  // _NET_WM_ICON: width, height, then ARGB pixels row by row
};

// A pointer event in the window's own area (the part the editor does not cover).
struct WindowPointer {
    enum Kind { Press, Release, Motion, Leave } kind;
    int x, y;
};

class HostWindow {
public:
    // A mapped width x height window titled title, or null with error set; with identity, the
    // window carries it from the moment it is mapped.
    static std::unique_ptr<HostWindow> create(int width, int height, const char* title, std::string& error,
                                              const WindowIdentity* identity = nullptr);
    ~HostWindow();

    // The parent to hand to effEditOpen (the X11 window id).
    void* systemWindow() const;
    unsigned long id() const { return window; }
    // Handles the window's pending events; false once the user has closed it.
    bool handleEvents();

    // WM_NAME and, in UTF-8, _NET_WM_NAME.
    void setTitle(const std::string& title);
    // A new fixed size, for an editor that changed its own (audioMasterSizeWindow).
    void resize(int width, int height);
    // Key presses and releases of these keys (X11 key symbols) come to onKey while the window has
    // the focus, even with the pointer over the editor; a held key reports one press.
    void takeKeys(const std::vector<unsigned long>& keysyms);
    std::function<void(unsigned long keysym, bool pressed)> onKey;
    // Left-button presses, releases and drags, and the pointer leaving, in the window's own area;
    // onExpose when that area needs drawing again. For the host's own drawing under the editor.
    std::function<void(const WindowPointer&)> onPointer;
    std::function<void()> onExpose;
    struct _XDisplay* xDisplay() const { return display; }

    // Whether Ctrl was held with the key onKey was last told of.
    bool lastKeyHadControl() const { return controlWithKey; }

private:
    HostWindow() = default;
    void handleOwnEvent(const union _XEvent& event);
    // Structure changes; also exposure and the pointer, which only the window's own area reports.
    long eventMask() const;
    void fixSize(int width, int height);

    struct _XDisplay* display = nullptr;  // the host's own connection
    unsigned long window = 0;             // top-level window
    unsigned long deleteAtom = 0;         // WM_DELETE_WINDOW
    bool closed = false;                  // the user closed the window
    bool controlWithKey = false;          // see lastKeyHadControl
};
