// The plug-in's editor as an LV2 UI. A hidden instance of the bundle's Brisklet.so, which never
// processes audio, holds the values the panel shows; its editor opens in a window of ours inside
// the host's parent window. What the user does there reaches the host as port writes, with touch
// around a drag; what the host writes to a control port, or the DSP reports on its notify port,
// is set on the hidden instance, so the editor shows it. The DSP instance is never needed.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <memory>
#include <string>

#include "tools/PluginHost.h"

class EditorUi {
public:
    // A UI with its editor open, or null with error set: no parent window from the host, no X
    // display, or a plug-in in the bundle that cannot be loaded or whose editor does not open.
    static std::unique_ptr<EditorUi> create(const std::string& bundlePath, LV2UI_Write_Function write,
                                            LV2UI_Controller controller, const LV2_Feature* const* features,
                                            std::string& error);
    ~EditorUi();
    EditorUi(const EditorUi&) = delete;
    EditorUi& operator=(const EditorUi&) = delete;

    LV2UI_Widget widget() const;  // our window, the parent's child
    // Lets the editor handle its window's events and redraw; a drag runs inside it until the
    // button is let go. Non-zero once the UI is released, or closed because the host destroyed
    // the window it was in.
    int idle();
    // A control port's value (protocol 0), or a message on the notify port (atom:eventTransfer).
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // Options the host sets while the UI runs (the options interface): a new ui:scaleFactor opens
    // the editor again at that scale, and our window and the host's (ui:resize) take its size.
    // Answers whether every option was taken.
    bool setOptions(const void* options);

    // The host is done with the UI: from now on it hears nothing from it, and the editor closes,
    // which ends a drag in progress. The host may do this from inside a port write that the
    // editor makes during a drag; the UI is then still running further up the stack and may be
    // freed only once finished().
    void release();
    bool finished() const { return released && depth == 0; }

private:
    EditorUi() = default;
    bool openWindow(unsigned long parent, int width, int height);
    bool windowDestroyed();  // reads our connection's events
    bool resized(int width, int height);  // the editor's new size: ours and the host's window
    void parameterChangeArrived(const void* buffer, uint32_t size);
    void automated(int index, float value);
    void touched(int index, bool grabbed);
    void closeEditor();

    // Counts the calls into the plug-in that are running, for finished().
    class Running {
    public:
        explicit Running(EditorUi& ui) : ui(ui) { ++ui.depth; }
        ~Running() { --ui.depth; }

    private:
        EditorUi& ui;
    };

    LV2UI_Write_Function write = nullptr;   // the host's port write
    LV2UI_Controller controller = nullptr;  // passed back to write
    const LV2UI_Touch* touch = nullptr;     // the host's touch feature, or null
    const LV2UI_Resize* resize = nullptr;   // the host's resize feature, or null
    struct {
        LV2_URID eventTransfer = 0, object = 0, atomInt = 0, atomFloat = 0;
        LV2_URID parameterChange = 0, index = 0, value = 0;
        LV2_URID scaleFactor = 0;
    } urids;                              // all 0 without the host's urid:map
    std::unique_ptr<PluginHost> plugin;   // the hidden instance
    struct _XDisplay* display = nullptr;  // our own connection
    unsigned long window = 0;             // our window in the host's parent
    bool editorOpen = false;              // between effEditOpen and effEditClose
    bool released = false;                // the host has cleaned the UI up
    int depth = 0;                        // calls into the plug-in running
};
