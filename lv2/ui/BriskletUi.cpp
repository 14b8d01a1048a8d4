// Brisklet_ui.so: the LV2 entry of the editor (an X11 UI with the idle interface).
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstdio>
#include <string_view>

#include "lv2/Ports.h"
#include "lv2/ui/EditorUi.h"

namespace {

EditorUi* uiOf(LV2UI_Handle handle) { return static_cast<EditorUi*>(handle); }

// The host may clean the UI up from inside one of our calls (a port write during a drag): the
// call that returns last frees it.
void freeIfFinished(EditorUi* ui) {
    // The object may be gone after this, so callers copy whatever they still need from it first,
    // as idle and setOptions do with their results.
    if (ui->finished()) delete ui;
}

// On success the host owns the editor through the returned handle until it calls cleanup. On
// failure the reason goes to stderr, the widget is left unset and the host gets null.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char* bundlePath, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    std::string error;
    std::unique_ptr<EditorUi> ui = EditorUi::create(bundlePath ? bundlePath : "", write, controller, features, error);
    if (!ui) {
        std::fprintf(stderr, "Brisklet: the editor cannot open: %s\n", error.c_str());
        return nullptr;
    }
    if (widget) *widget = ui->widget();
    return ui.release();
}

// release closes the editor at once, but the memory is freed here only if no outer call is still
// using the object.
void cleanup(LV2UI_Handle handle) {
    EditorUi* ui = uiOf(handle);
    ui->release();
    freeIfFinished(ui);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    EditorUi* ui = uiOf(handle);
    ui->portEvent(port, size, format, buffer);
    freeIfFinished(ui);
}

int idle(LV2UI_Handle handle) {
    EditorUi* ui = uiOf(handle);
    const int closed = ui->idle();
    freeIfFinished(ui);
    return closed;
}

// No option can be queried; the function exists because the interface table needs both entries.
uint32_t getOptions(LV2_Handle, LV2_Options_Option*) { return LV2_OPTIONS_ERR_UNKNOWN; }

uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option* options) {
    EditorUi* ui = uiOf(handle);
    const bool taken = ui->setOptions(options);
    freeIfFinished(ui);
    return taken ? LV2_OPTIONS_SUCCESS : LV2_OPTIONS_ERR_BAD_KEY;
}

// The returned tables are static, so they remain valid after the call. URIs are compared by
// content, as the host passes its own copy of the string.
const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    static const LV2_Options_Interface optionsInterface = {getOptions, setOptions};
    if (uri && std::string_view(uri) == LV2_UI__idleInterface) return &idleInterface;
    if (uri && std::string_view(uri) == LV2_OPTIONS__interface) return &optionsInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

// Hosts count the index up until they receive null, so this library offers exactly one UI.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
