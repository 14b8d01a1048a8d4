// Compiles the CLAP declarations for a target other than the build's (64-bit Windows), so that
// their layout assertions hold there too.
#include "host/clap/clap.h"
