// The Ctrl-Break guard's interrupt handlers and their data (platform::BreakGuard): saved
// INT 1Bh vector at +0, saved INT 23h vector at +4, breakSeen at +8. In sections of their own,
// so that a program that never installs the guard links neither. 8086 code, for both builds.
        .arch   i8086
        .code16
        .section .text.breakGuard, "ax"

// INT 1Bh: note the Ctrl-Break and return; DOS never hears of it. The BIOS has set the break
// bit at 40:71h before it called us, and FreeDOS ends the program at its next break check when
// it finds the bit set: clear it.
        .globl  breakGuardHandler
breakGuardHandler:
        movb    $1, %cs:breakGuardState+8
        pushw   %ds
        pushw   %ax
        movw    $0x40, %ax
        movw    %ax, %ds
        andb    $0x7F, 0x71
        popw    %ax
        popw    %ds
        iretw

// INT 23h: INT 1Bh back to its saved vector, then on to the saved INT 23h handler, which
// decides whether DOS ends the program.
        .globl  ctrlCGuardHandler
ctrlCGuardHandler:
        pushw   %ax
        pushw   %ds
        xorw    %ax, %ax
        movw    %ax, %ds
        pushfw
        cli
        movw    %cs:breakGuardState+0, %ax
        movw    %ax, 0x1B*4
        movw    %cs:breakGuardState+2, %ax
        movw    %ax, 0x1B*4+2
        popfw
        popw    %ds
        popw    %ax
        ljmpw   *%cs:breakGuardState+4

        .section .bss.breakGuard, "aw", @nobits
        .globl  breakGuardState
breakGuardState:
        .skip   10

        .section .note.GNU-stack, "", @progbits
