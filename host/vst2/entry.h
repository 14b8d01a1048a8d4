// The binding's entry: what the library's exported entry points call.
#pragma once

#include "host/vst2/aeffect.h"

// Checks the host, creates one instance of the plug-in and returns its AEffect, or null.
// Defined by the plug-in.
AEffect* pluginMain(audioMasterCallback audioMaster);
