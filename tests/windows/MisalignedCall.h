// Calls a function with its arguments on a stack that is deliberately not 16-byte aligned, as a
// 32-bit Windows host may: at the call the stack pointer is 16n - offset. The 64-bit calling
// convention makes every caller keep the stack aligned, so there it has no counterpart.
#pragma once

#if !defined(_WIN64)

#include <cstdint>
#include <cstring>

extern "C" uint32_t misalignedCall(const void* function, const uint32_t* words, int32_t count, int32_t offset);
// The same call for a function that returns a float (in st(0), which the trampoline leaves alone).
extern "C" float misalignedCallFloat(const void* function, const uint32_t* words, int32_t count,
                                     int32_t offset) __asm__("_misalignedCall");
// The stack pointer at the call of this function, to check misalignedCall itself.
extern "C" uint32_t stackAtCall();

// One argument as the 32-bit word the cdecl convention pushes.
template <typename T>
uint32_t word(T value) {
    static_assert(sizeof(T) == 4);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

#endif
