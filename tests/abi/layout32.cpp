// Compiled for 32-bit x86 by the test below: the binary-interface declarations must give the
// layout that 32-bit Windows hosts use (their static_asserts check sizes and offsets).
#include "host/vst2/aeffect.h"

static_assert(sizeof(void*) == 4, "this file checks the 32-bit layout");
