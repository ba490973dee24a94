// CAPTURE's INT 1Ch hook: after laterTicks timer ticks it types laterKey into the BIOS
// keyboard ring (once, if there is room), then goes on to the previous handler. The key word
// 0000h is Ctrl-Break, typed as the BIOS does it: the ring emptied, INT 1Bh, then 0000h.
        .code16
        .section .text.laterKey, "ax"
        .globl  laterKeyHandler
laterKeyHandler:
        cmpw    $0, %cs:laterTicks
        je      2f
        decw    %cs:laterTicks
        jnz     2f
        pushw   %ds
        pushw   %ax
        pushw   %bx
        pushw   %si
        movw    $0x40, %ax
        movw    %ax, %ds
        cmpw    $0, %cs:laterKey
        jne     4f
        movw    0x1C, %ax
        movw    %ax, 0x1A               // empty
        int     $0x1B
4:      movw    0x1C, %bx               // the tail: where the key goes
        leaw    2(%bx), %si
        cmpw    0x82, %si
        jb      1f
        movw    0x80, %si               // wrap to the start of the ring
1:      cmpw    0x1A, %si
        je      3f                      // full
        movw    %cs:laterKey, %ax
        movw    %ax, (%bx)
        movw    %si, 0x1C
3:      popw    %si
        popw    %bx
        popw    %ax
        popw    %ds
2:      ljmpw   *%cs:previousTimerTick

        .section .bss.laterKey, "aw", @nobits
        .globl  laterTicks, laterKey, previousTimerTick
laterTicks:
        .skip   2
laterKey:
        .skip   2
previousTimerTick:
        .skip   4

        .section .note.GNU-stack, "", @progbits
