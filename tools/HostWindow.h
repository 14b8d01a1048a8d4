// A top-level window on the user's display that holds a plug-in's editor: the command-line
// host's window and the test host's. Only the host side uses it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HostWindow {
public:
    // A mapped width x height window titled title, or null with error set.
    static std::unique_ptr<HostWindow> create(int width, int height, const char* title, std::string& error);
    ~HostWindow();

    // The parent to hand to effEditOpen (the X11 window id).
    void* systemWindow() const;
    unsigned long id() const { return window; }
    // Handles the window's pending events; false once the user has closed it.
    bool handleEvents();

    void setTitle(const std::string& title);
    // A new fixed size, for an editor that changed its own (audioMasterSizeWindow).
    void resize(int width, int height);
    // Key presses and releases of these keys (X11 key symbols) come to onKey while the window has
    // the focus, even with the pointer over the editor; a held key reports one press.
    void takeKeys(const std::vector<unsigned long>& keysyms);
    std::function<void(unsigned long keysym, bool pressed)> onKey;

private:
    HostWindow() = default;
    void fixSize(int width, int height);

    struct _XDisplay* display = nullptr;  // the host's own connection
    unsigned long window = 0;             // top-level window
    unsigned long deleteAtom = 0;         // WM_DELETE_WINDOW
    bool closed = false;                  // the user closed the window
};
