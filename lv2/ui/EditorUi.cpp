/*
 * Runs the plug-in's own editor inside a window that is a child of the host's. create loads the
 * plug-in library from the bundle, connects its callbacks, makes the window and opens the editor
 * in it. From then on, edits travel from the plug-in's callbacks to the host as port writes and
 * touch notices, while portEvent carries the host's values and the DSP's change messages into the
 * plug-in. Once release has been called, the entry points and callbacks for edits do nothing, and
 * the destructor takes down editor, plug-in, window and display connection in that order.
 */
#include "lv2/ui/EditorUi.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <cstring>

#include "host/gui/x11/XErrorTrap.h"
#include "lv2/Ports.h"

namespace {


// Joins the two with exactly one slash, whether or not the bundle path ends in one; an empty path
// gives the bare library name.
std::string pluginPathIn(const std::string& bundlePath) {
    if (bundlePath.empty() || bundlePath.back() == '/') return bundlePath + kPluginLibrary;
    return bundlePath + "/" + kPluginLibrary;
}

// The atom of type `type` and `size` bytes that a property of the object holds, or null when the
// object has no such property or the body's sizes do not add up.
const LV2_Atom* findProperty(const LV2_Atom_Object* object, LV2_URID key, LV2_URID type, uint32_t size) {
    // Offsets count from the start of the object's body, the same bytes that atom.size measures,
    // so `at` and `end` can be compared directly.
    const auto* body = reinterpret_cast<const uint8_t*>(&object->body);
    const uint32_t end = object->atom.size;
    uint32_t at = sizeof(LV2_Atom_Object_Body);
    // `at` is compared first because the padding of the last value can carry it past `end`, and
    // the unsigned subtraction would then wrap to a huge number.
    while (at <= end && end - at >= sizeof(LV2_Atom_Property_Body)) {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(body + at);
        const uint32_t valueEnd = at + sizeof(LV2_Atom_Property_Body);
        if (property->value.size > end - valueEnd) return nullptr;
        // The first property with this key decides: if its type or size is wrong, the search ends
        // without looking for another.
        if (property->key == key)
            return property->value.type == type && property->value.size == size ? &property->value : nullptr;
        // Values are padded to 8 bytes. The first property starts at 8 and its value at 24; a
        // 4-byte float there puts the next property at 24 + 8 = 32.
        at = valueEnd + ((property->value.size + 7u) & ~7u);
    }
    return nullptr;
}

// The data of the host's feature of this URI, or null; entries without a URI are passed over
// (lv2_features_data would read them).
void* featureData(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i)
        if (features[i]->URI && std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

// The ui:scaleFactor (a Float) in a host's list of options, or 0 when it gives none.
float scaleFactorIn(const LV2_Options_Option* options, LV2_URID scaleFactor, LV2_URID atomFloat) {
    // The list ends at an entry with both a zero key and a null value. A null list skips the loop
    // and gives 0, which the callers treat as no scale.
    for (const LV2_Options_Option* o = options; o && (o->key != 0 || o->value != nullptr); ++o)
        if (o->context == LV2_OPTIONS_INSTANCE && o->key == scaleFactor && o->type == atomFloat &&
            o->size == sizeof(float) && o->value)
            return *static_cast<const float*>(o->value);
    return 0;
}

void askEditorScale(PluginHost& plugin, float scale) {
    plugin.dispatch(effVendorSpecific, kVendorEditorScale, kVendorEditorScaleValue, nullptr, scale);
}

}  // namespace

// Only the parent window is required of the host's features. Every failure sets `error` and
// returns null, and the destructor then cleans up whatever had been set up so far.
std::unique_ptr<EditorUi> EditorUi::create(const std::string& bundlePath, LV2UI_Write_Function write,
                                           LV2UI_Controller controller, const LV2_Feature* const* features,
                                           std::string& error) {
    void* parent = featureData(features, LV2_UI__parent);
    if (!parent) {
        error = "the host gave no parent window (ui:parent)";
        return nullptr;
    }
    std::unique_ptr<EditorUi> ui(new EditorUi);
    ui->write = write;
    ui->controller = controller;
    ui->touch = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));
    const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    if (map) {
        auto urid = [map](const char* uri) { return map->map(map->handle, uri); };
        // The values are assigned by position, so their order has to match the fields of `urids`.
        ui->urids = {urid(LV2_ATOM__eventTransfer), urid(LV2_ATOM__Object),
                     urid(LV2_ATOM__Int),           urid(LV2_ATOM__Float),
                     urid(kParameterChangeUri),     urid(kParameterIndexUri),
                     urid(kParameterValueUri),      urid(LV2_UI__scaleFactor)};
    }

    ui->plugin = PluginHost::load(pluginPathIn(bundlePath), error);
    if (!ui->plugin) return nullptr;
    // The callbacks hold a plain pointer to the object that owns the plug-in. They can still fire
    // while the editor closes, which is why the destructor frees the plug-in before the rest.
    ui->plugin->onAutomate = [ui = ui.get()](int index, float value) { ui->automated(index, value); };
    ui->plugin->onBeginEdit = [ui = ui.get()](int index) { ui->touched(index, true); };
    ui->plugin->onEndEdit = [ui = ui.get()](int index) { ui->touched(index, false); };

    // The host's scale for its UIs, where it gives one; else the editor takes the desktop's.
    const auto* options = static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
    if (const float scale = map ? scaleFactorIn(options, ui->urids.scaleFactor, ui->urids.atomFloat) : 0; scale > 0)
        askEditorScale(*ui->plugin, scale);
    // The size is asked for after the scale, so that the window is made for the scaled editor.
    ERect* rect = nullptr;
    ui->plugin->dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
        error = "the plug-in's editor has no size";
        return nullptr;
    }
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (!ui->openWindow(reinterpret_cast<uintptr_t>(parent), width, height)) {
        error = "cannot make a window in the host's parent window on the X display";
        return nullptr;
    }
    if (ui->plugin->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(ui->window))) != 1) {
        error = "the plug-in's editor did not open";
        return nullptr;
    }
    // Set only once the open has succeeded, so closeEditor never sends a close for an editor that
    // did not open.
    ui->editorOpen = true;
    ui->resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize));
    if (ui->resize) ui->resize->ui_resize(ui->resize->handle, width, height);
    // Connected last: until here the size comes from the rectangle, and later size requests from
    // the plug-in go through resized.
    ui->plugin->onSizeWindow = [ui = ui.get()](int w, int h) { return ui->resized(w, h); };
    return ui;
}

// True means that a positive scale was found and passed on, not that the editor changed its size.
// Without a mapped scale key there is nothing to compare the options with.
bool EditorUi::setOptions(const void* options) {
    if (released || !urids.scaleFactor) return false;
    const float scale =
        scaleFactorIn(static_cast<const LV2_Options_Option*>(options), urids.scaleFactor, urids.atomFloat);
    if (scale <= 0) return false;
    Running running(*this);
    askEditorScale(*plugin, scale);
    return true;
}

// Replaces the fixed-size hints along with the size, since the old minimum and maximum would still
// hold the window to its former dimensions. The sync gets the requests to the X server before the
// host is told to adapt; a host without the resize feature is simply not told.
bool EditorUi::resized(int width, int height) {
    if (!window || width <= 0 || height <= 0) return false;
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PMinSize | PMaxSize | PBaseSize;
        hints->min_width = hints->max_width = hints->base_width = width;
        hints->min_height = hints->max_height = hints->base_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    XResizeWindow(display, window, width, height);
    XSync(display, False);
    if (resize) resize->ui_resize(resize->handle, width, height);
    return true;
}

bool EditorUi::openWindow(unsigned long parent, int width, int height) {
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    // The parent id comes from the host and may be invalid. Xlib's default handler would end the
    // whole host process on such an error.
    XErrorTrap trap(display);
    window = XCreateSimpleWindow(display, parent, 0, 0, width, height, 0, 0, 0);
    // A fixed size, for hosts that size their embedding from the UI window's hints.
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PMinSize | PMaxSize | PBaseSize;
        hints->min_width = hints->max_width = hints->base_width = width;
        hints->min_height = hints->max_height = hints->base_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    XSelectInput(display, window, StructureNotifyMask);  // to hear of its destruction
    XMapWindow(display, window);
    // XCreateSimpleWindow returns an id before the server has answered, so a bad parent only shows
    // at this sync. Zeroing the id makes create fail and keeps the destructor from destroying a
    // window that never existed.
    if (!trap.sync()) window = 0;
    return window != 0;
}

EditorUi::~EditorUi() {
    closeEditor();
    plugin.reset();  // frees the editor's frame, and with it its window inside ours
    if (!display) return;
    if (window) {
        // The window may already have vanished together with the host's parent window, in which
        // case destroying it raises an X error.
        XErrorTrap trap(display);
        XDestroyWindow(display, window);
        trap.sync();
    }
    XCloseDisplay(display);
}

LV2UI_Widget EditorUi::widget() const { return reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(window)); }

// A nonzero result tells the host that the UI is closed.
int EditorUi::idle() {
    if (released || !editorOpen) return 1;
    Running running(*this);
    if (windowDestroyed()) {
        // The host destroyed its window, and ours with it: the editor has nowhere left to draw.
        window = 0;
        // With `window` already 0, a size request during the close is refused and the destructor
        // skips the destroy.
        closeEditor();
        return 1;
    }
    plugin->dispatch(effEditIdle);
    // Tested again because the host may have released the UI from inside the dispatch.
    return released ? 1 : 0;
}

// Empties the queue of our own display connection, dropping unrelated events. XPending is checked
// first because XNextEvent would block on an empty queue.
bool EditorUi::windowDestroyed() {
    bool destroyed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) destroyed = true;
    }
    return destroyed;
}

void EditorUi::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (released || !buffer) return;
    Running running(*this);
    // Format 0 means a plain float for a control port, whose number is also the parameter index.
    // The notify branch insists on a nonzero format, so an unmapped id of 0 cannot match.
    if (format == 0 && port < kParamPortCount && size == sizeof(float)) {
        float value;
        std::memcpy(&value, buffer, sizeof value);
        plugin->effect()->setParameter(plugin->effect(), static_cast<VstInt32>(port), value);
    } else if (port == kNotifyPort && format != 0 && format == urids.eventTransfer) {
        parameterChangeArrived(buffer, size);
    }
}

// An atom:Object of type ParameterChange: set its index to its value, as the DSP did.
void EditorUi::parameterChangeArrived(const void* buffer, uint32_t size) {
    const auto* atom = static_cast<const LV2_Atom*>(buffer);
    // The header has to fit before its size field is read, and that also keeps the subtraction
    // from wrapping. The next test makes sure the object's own header is there before otype is
    // read.
    if (size < sizeof(LV2_Atom) || atom->size > size - sizeof(LV2_Atom)) return;
    if (atom->size < sizeof(LV2_Atom_Object_Body)) return;
    const auto* object = static_cast<const LV2_Atom_Object*>(buffer);
    if (atom->type != urids.object || object->body.otype != urids.parameterChange) return;
    const LV2_Atom* index = findProperty(object, urids.index, urids.atomInt, sizeof(int32_t));
    const LV2_Atom* value = findProperty(object, urids.value, urids.atomFloat, sizeof(float));
    if (!index || !value) return;
    const int32_t parameter = reinterpret_cast<const LV2_Atom_Int*>(index)->body;
    // The index comes from a message, so it is held to 0..28 before it reaches the plug-in.
    if (parameter < 0 || parameter >= static_cast<int32_t>(kParamPortCount)) return;
    plugin->effect()->setParameter(plugin->effect(), parameter, reinterpret_cast<const LV2_Atom_Float*>(value)->body);
}

void EditorUi::release() {
    // Set before closing, so that edits the plug-in reports during the close no longer reach the
    // host. Nothing is freed here.
    released = true;
    closeEditor();
}

void EditorUi::closeEditor() {
    if (!editorOpen) return;
    // Cleared before the dispatch, so a nested or repeated call returns at once; release, idle and
    // the destructor can all get here.
    editorOpen = false;
    plugin->dispatch(effEditClose);
}

// The editor's controls report through setParameterAutomated: the host hears it as a port write.
void EditorUi::automated(int index, float value) {
    // The parameter index serves directly as the port number, and the format 0 passed below marks
    // the value as a plain float.
    if (released || !write || index < 0 || index >= static_cast<int>(kParamPortCount)) return;
    write(controller, static_cast<uint32_t>(index), sizeof value, 0, &value);
}

// A drag's beginEdit and endEdit: the host stops automating the port while the user holds it.
void EditorUi::touched(int index, bool grabbed) {
    // `touch` is null when the host does not offer the feature; edits are then still sent as port
    // writes.
    if (released || !touch || index < 0 || index >= static_cast<int>(kParamPortCount)) return;
    touch->touch(touch->handle, static_cast<uint32_t>(index), grabbed);
}
