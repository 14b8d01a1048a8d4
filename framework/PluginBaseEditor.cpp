// The editor step of construction, kept apart so the editor can be built on its own.
#include "framework/PluginBase.h"

void PluginBase::createEditor() {
    // No editor yet: the instance has no has-editor flag.
}
