// CAPTURE's INT 1Ch hook: after laterTicks timer ticks it types laterKey into the BIOS
// keyboard ring (once, if there is room), takes the next delay and key from laterTickList and
// laterKeyList (a delay of 0 ends them), then goes on to the previous handler. The key word
// 0000h is Ctrl-Break, typed as the BIOS does it: the ring emptied, INT 1Bh, then 0000h.
// After shotTicks ticks it copies the text screen (B800h, 4000 bytes) into screenShot once.
        .code16
        .section .text.laterKey, "ax"
        .globl  laterKeyHandler
laterKeyHandler:
        cmpw    $0, %cs:shotTicks
        je      5f
        decw    %cs:shotTicks
        jnz     5f
        pushf
        pushw   %ds
        pushw   %es
        pushw   %si
        pushw   %di
        pushw   %cx
        pushw   %cs
        popw    %es
        movw    $0xB800, %cx
        movw    %cx, %ds
        xorw    %si, %si
        movw    $screenShot, %di
        movw    $2000, %cx
        cld
        rep movsw
        popw    %cx
        popw    %di
        popw    %si
        popw    %es
        popw    %ds
        popf
5:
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
3:      movw    %cs:laterNext, %bx
        movw    %cs:laterTickList(%bx), %ax
        movw    %ax, %cs:laterTicks
        movw    %cs:laterKeyList(%bx), %ax
        movw    %ax, %cs:laterKey
        addw    $2, %bx
        movw    %bx, %cs:laterNext
        popw    %si
        popw    %bx
        popw    %ax
        popw    %ds
2:      ljmpw   *%cs:previousTimerTick

        .section .bss.laterKey, "aw", @nobits
        .globl  laterTicks, laterKey, laterTickList, laterKeyList, previousTimerTick
        .globl  shotTicks, screenShot
laterTicks:
        .skip   2
laterKey:
        .skip   2
laterNext:
        .skip   2
laterTickList:                          // laterKeys entries and a 0 after them
        .skip   2 * 9
laterKeyList:
        .skip   2 * 9
previousTimerTick:
        .skip   4
shotTicks:
        .skip   2
screenShot:
        .skip   4000

        .section .note.GNU-stack, "", @progbits
