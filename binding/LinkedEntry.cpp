// For a module that links the instrument in under a file name its format fixes (a VST 3 bundle's
// library, Brisklet.clap): its factory program images are its own resources, whatever it is named.
// brisklet_link_instrument (CMakeLists.txt) adds this file to such a module.
#include "host/platform/win32.h"
#include "host/vst2/entry.h"

void* pluginResourceModule(const char*) { return currentModuleInstance(); }
