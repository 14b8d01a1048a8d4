// The editor step of construction, kept apart so the editor can be built on its own.
#include <new>

#include "editor/PluginEditor.h"
#include "framework/PluginBase.h"

void PluginBase::createEditor() {
    // The editor makes itself this plug-in's editor (and sets the has-editor flag).
    auto* created = new (std::nothrow) PluginEditor(this, paramCount, params.get(), this);
    if (!created) {
        editorFailed.store(true);
        return;
    }
    created->setKnobMode(kLinearMode);
}
