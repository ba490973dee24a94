// CAPTURE's INT 1Ch hook: after laterTicks timer ticks it types laterKey into the BIOS
// keyboard ring (once, if there is room), takes the next delay and key from laterTickList and
// laterKeyList (a delay of 0 ends them), then goes on to the previous handler. The key word
// 0000h is Ctrl-Break, typed as the BIOS does it: the ring emptied, INT 1Bh, then 0000h.
// After shotTicks ticks it copies the text screen (B800h, 4000 bytes) into screenShot once.
// After hangTicks ticks, and then every hangInterval ticks, it commits the program's standard
// output and error to the disk and writes the text screen into the file hangFileName, at the
// first tick at which DOS is not busy (its InDOS flag, at inDosFlag, is 0), as CAPTURE's own
// process, so that a run that never ends still shows what it was waiting at.
        .code16
        .section .text.laterKey, "ax"
        .globl  laterKeyHandler
laterKeyHandler:
        cmpw    $0, %cs:hangTicks
        je      6f
        decw    %cs:hangTicks
        jnz     6f
        call    writeHangScreen
6:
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

// Writes the screen into hangFileName and sets hangTicks for the next time; with DOS busy it
// tries again at the next tick. Every register is kept.
writeHangScreen:
        pushaw
        pushw   %ds
        pushw   %es
        movw    $1, %cs:hangTicks
        lesw    %cs:inDosFlag, %bx
        cmpb    $0, %es:(%bx)
        jne     9f
        movw    %cs:hangInterval, %ax
        movw    %ax, %cs:hangTicks
        movb    $0x68, %ah              // its standard output and error so far onto the disk
        movw    $1, %bx
        int     $0x21
        movb    $0x68, %ah
        movw    $2, %bx
        int     $0x21
        movb    $0x51, %ah              // the running program's PSP
        int     $0x21
        pushw   %bx
        movb    $0x50, %ah              // the file is CAPTURE's
        movw    %cs, %bx
        int     $0x21
        pushw   %cs
        popw    %ds
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        movw    $hangFileName, %dx
        int     $0x21
        jc      8f
        movw    %ax, %bx
        movw    $0xB800, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
8:      popw    %bx
        movb    $0x50, %ah
        int     $0x21
9:      popw    %es
        popw    %ds
        popaw
        ret

        .section .bss.laterKey, "aw", @nobits
        .globl  laterTicks, laterKey, laterTickList, laterKeyList, previousTimerTick
        .globl  shotTicks, screenShot, hangTicks, hangInterval, inDosFlag, hangFileName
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
hangTicks:
        .skip   2
hangInterval:
        .skip   2
inDosFlag:                              // offset, segment
        .skip   4
hangFileName:
        .skip   13
screenShot:
        .skip   4000

        .section .note.GNU-stack, "", @progbits
