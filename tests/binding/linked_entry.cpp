// A module that links the instrument in under a name of its own, as a VST 3 or CLAP module does,
// with the VST 2 entry point a test loads it by.
#include "host/vst2/entry.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    return pluginMain(audioMaster);
}
