// The hang watch: an INT 1Ch handler with its data, which CAPTURE -w copies into a memory block
// of its own at the top of conventional memory (the copy's segment is chosen so that it runs
// at the offsets it was linked at), where it outlives CAPTURE until CAPTURE -u takes it out.
// After watchTicks timer ticks, and then every 2 seconds, at the first tick at which DOS is
// not busy (the InDOS flag at watchInDos is 0), it commits the running program's standard
// output and error to the disk and writes the text screen into the file watchFileName, with
// the running program's handles, so that a run that never ends still shows what it was
// waiting at. Then it goes on to the previous handler, watchPrevious.
        .code16
        .section .text.hangWatch, "ax"
        .balign 16
        .globl  hangWatchStart, hangWatchHandler, hangWatchEnd
        .globl  watchTicks, watchInDos, watchFileName, watchPrevious
hangWatchStart:
hangWatchHandler:
        cmpw    $0, %cs:watchTicks
        je      2f
        decw    %cs:watchTicks
        jnz     2f
        pushaw
        pushw   %ds
        pushw   %es
        movw    $1, %cs:watchTicks      // DOS busy: the next tick
        lesw    %cs:watchInDos, %bx
        cmpb    $0, %es:(%bx)
        jne     1f
        movw    $36, %cs:watchTicks
        movb    $0x68, %ah              // commit standard output and error
        movw    $1, %bx
        int     $0x21
        movb    $0x68, %ah
        movw    $2, %bx
        int     $0x21
        pushw   %cs
        popw    %ds
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        movw    $watchFileName, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movw    $0xB800, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
1:      popw    %es
        popw    %ds
        popaw
2:      ljmpw   *%cs:watchPrevious

watchTicks:
        .word   0
watchInDos:                             // offset, segment
        .word   0, 0
watchPrevious:                          // offset, segment
        .word   0, 0
watchFileName:
        .skip   13
        .balign 16
hangWatchEnd:

        .section .note.GNU-stack, "", @progbits
