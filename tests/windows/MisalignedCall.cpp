#include "tests/windows/MisalignedCall.h"

#if !defined(_WIN64)

// misalignedCall, cdecl: copies `count` words below a stack pointer aligned to 16 and lowered by `offset`, calls,
// and restores the caller's stack. eax (or st(0)) passes through as the result.
// stackAtCall: the stack pointer of its caller at the call.
__asm__(R"(
    .text
    .globl _misalignedCall
_misalignedCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %edi
    subl %edi, %esp
    andl $-16, %esp
    subl 20(%ebp), %esp
    xorl %edi, %edi
1:  cmpl %ecx, %edi
    jge 2f
    movl (%esi,%edi,4), %edx
    movl %edx, (%esp,%edi,4)
    incl %edi
    jmp 1b
2:  call *8(%ebp)
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    ret

    .globl _stackAtCall
_stackAtCall:
    leal 4(%esp), %eax
    ret
)");

#endif
