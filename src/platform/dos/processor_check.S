// The first code of every program, in 8086 instructions only: the assembler refuses anything
// newer in this file. The flags test tells an 8086, 80186 or 80286 apart from an 80386 or
// later before any 386 instruction runs; an older processor gets one line and exit code 255.
// PROGRAM_NAME (the program's file name without extension) comes from the build.
#define STRINGIFY(name) #name
#define QUOTED(name) STRINGIFY(name)
        .arch   i8086
        .code16
        .section .startup.check, "ax"
        .globl  _start
_start:
        pushf
        movw    $0x7000, %ax            // FLAGS bits 12 to 14 set, 15 clear: an 8086 or 80186
        pushw   %ax                     // reads bits 12 to 15 back as set, an 80286 in real
        popf                            // mode as clear, an 80386 keeps some of 12 to 14 and
        pushf                           // never sets 15
        popw    %ax
        popf                            // the flags as DOS left them
        andb    $0xF0, %ah
        js      tooOld
        jz      tooOld
        jmp     start386
tooOld:
        movw    $processorMessage, %dx
        movb    $0x09, %ah
        int     $0x21
        movb    $0x30, %ah
        int     $0x21
        testb   %al, %al                // DOS 1 reports version 0 and has no function 4Ch
        jz      dos1
        movw    $0x4CFF, %ax
        int     $0x21
dos1:
        int     $0x20
processorMessage:
        .ascii  QUOTED(PROGRAM_NAME), " needs an 80386 or later.\r\n$"

        .section .note.GNU-stack, "", @progbits
