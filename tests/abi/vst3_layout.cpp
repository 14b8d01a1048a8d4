// Compiled for each target the VST 3 bundle is built for (Linux x86-64 here, 64-bit and 32-bit
// Windows by the MinGW-w64 compilers): the declarations' static_asserts check every record's size
// and every field's offset as that target's hosts lay them out.
#include "host/vst3/audio.h"
#include "host/vst3/base.h"
#include "host/vst3/edit.h"
#include "host/vst3/view.h"
