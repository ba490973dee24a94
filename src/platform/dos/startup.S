// Start-up of a tiny-model program (.EXE with CS = SS = PSP, or .COM), entered from the
// processor check (processor_check.S, at offset 100h) with DS = ES = the PSP: clear the
// direction flag and the bss, move the stack to the top of our own stack area with the high
// word of ESP cleared, and call programMain, which ends the process itself.
        .code16gcc
        .section .startup, "ax"
        .globl  start386
start386:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        movl    $__bss_start, %edi
        movl    $__bss_dwords, %ecx     // the linker script aligns bss to double words
        xorl    %eax, %eax
        rep stosl
        calll   programMain             // void programMain(void): no arguments, so the
                                        // calling convention (-mregparm) does not matter
        // programMain does not return; should it, end with exit code 0.
        movw    $0x4C00, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
