// Start-up of a tiny-model program, at offset 100h. DOS enters a .COM and our .EXE (whose
// header sets CS = SS = the PSP) with CS = DS = ES = SS = the PSP: move the stack to the top of
// our own stack area, clear the direction flag and the bss, note the segment, and call
// programMain, which ends the process itself.
        .arch   i8086
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        movw    $__stack_top, %sp       // SS is already ours: one instruction sets the stack
        cld
        movw    $__bss_start, %di
        movw    $__bss_words, %cx       // the linker script aligns bss to words
        xorw    %ax, %ax
        rep stosw
        movw    %cs, ownSegmentWord
        call    programMain             // void programMain(void)
        // programMain does not return; should it, end with exit code 0.
        movw    $0x4C00, %ax
        int     $0x21

        // platform::ownSegment(): one load in the caller instead of a call.
        .section .bss.ownSegmentWord, "aw", @nobits
        .balign 2
        .globl  ownSegmentWord
ownSegmentWord:
        .skip   2

        .section .note.GNU-stack, "", @progbits
