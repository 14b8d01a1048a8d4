// The default answer of pluginResourceModule: alone in its file, so that a binary whose entry
// sources define their own takes theirs and never links this one.
#include "host/platform/win32.h"
#include "host/vst2/entry.h"

void* pluginResourceModule(const char* effectName) { return GetModuleHandleA(effectName); }
