// The library's entry points. Hosts look up VSTPluginMain first and main second; both create one
// instance of the instrument.
#include "host/vst2/entry.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    return pluginMain(audioMaster);
}

// "main" cannot be declared as an ordinary C++ function of this type, so it gets its symbol name
// through an assembler label.
extern "C" __attribute__((visibility("default"))) AEffect* vstMainEntry(audioMasterCallback audioMaster) __asm__("main");
extern "C" AEffect* vstMainEntry(audioMasterCallback audioMaster) { return pluginMain(audioMaster); }
