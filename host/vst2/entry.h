// The binding's entry: what the library's exported entry points call.
#pragma once

#include "host/vst2/aeffect.h"

// Checks the host, creates one instance of the plug-in and returns its AEffect, or null.
// Defined by the plug-in.
AEffect* pluginMain(audioMasterCallback audioMaster);

// The module that holds the plug-in's factory program images, which the framework reads when it
// makes an instance. The default (resource_module.cpp) is the VST 2 library's: the loaded module
// named like the effect, so a renamed library finds none. A module whose file name its format
// fixes defines this function itself and answers its own module.
void* pluginResourceModule(const char* effectName);
