// The DLL's entry. A C++ function cannot be called main and return a pointer, so the entry has
// its own name and the .def file exports it: as main alone from the 32-bit DLL (Brisklet.def),
// as VSTPluginMain and main from the 64-bit one (Brisklet64.def).
#include "host/vst2/entry.h"

extern "C" AEffect* VSTCALL brisklet_main(audioMasterCallback audioMaster) { return pluginMain(audioMaster); }
