// The DLL's one export, main. A C++ function cannot be called main and return a pointer, so the
// entry has its own name and Brisklet.def exports it as main.
#include "host/vst2/entry.h"

extern "C" AEffect* VSTCALL brisklet_main(audioMasterCallback audioMaster) { return pluginMain(audioMaster); }
