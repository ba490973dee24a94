// platform::interrupt (with a way in that sets DS:DX to a buffer first, interruptWithBuffer)
// and platform::execProgram for translated code, under their C++ names, so that the translator
// reads their arguments from the names: arguments in AX, DX, CX (r12, r13, r14); SI, DI, DS
// and ES are preserved, the other registers and the flags are not.
#include "register_record.h"

        .arch   i8086
        .code16

// void platform::interruptWithBuffer(Registers& regs /* AX */, void* buffer /* DX */)
// INT 21h with DS:DX the buffer in our segment, on as interrupt.
        .section .text.platformInterrupt, "ax"
        .globl  _ZN8platform19interruptWithBufferERNS_9RegistersEPv
_ZN8platform19interruptWithBufferERNS_9RegistersEPv:
        xchgw   %ax, %dx                // DX the record, as interrupt takes it
        movw    %dx, %bx
        movw    %ds, REGISTERS_DS(%bx)
        movw    %ax, REGISTERS_DX(%bx)
        movb    $0x21, %al

// void platform::interrupt(uint8_t number /* AL */, Registers& regs /* DX */)
// The INT instruction's number byte is patched; the jump after the patch empties the prefetch
// queue (4 bytes on an 8088, 6 on an 8086), which may already hold the old byte. The carry
// goes in as the record has it, so that a caller can preset it and a service that does not
// exist (and leaves the flags alone) reads as failure. INT 25h and 26h return with the
// caller's flags still on the stack: SP comes back from storage.
        .globl  _ZN8platform9interruptEhRNS_9RegistersE
_ZN8platform9interruptEhRNS_9RegistersE:
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %es
        movb    %al, interruptNumber
        movw    %dx, regsPointer
        movw    %dx, %si
        movw    %sp, stackBeforeInterrupt
        movw    REGISTERS_FLAGS(%si), %ax
        shrw    $1, %ax                 // CF = the record's carry; nothing below changes it
        jmp     1f
1:      movw    REGISTERS_AX(%si), %ax
        movw    REGISTERS_BX(%si), %bx
        movw    REGISTERS_CX(%si), %cx
        movw    REGISTERS_DX(%si), %dx
        movw    REGISTERS_DI(%si), %di
        movw    REGISTERS_BP(%si), %bp
        movw    REGISTERS_ES(%si), %es
        pushw   REGISTERS_DS(%si)
        movw    REGISTERS_SI(%si), %si
        popw    %ds
        .byte   0xCD                    // int imm8
interruptNumber:
        .byte   0
        pushf
        pushw   %ds
        pushw   %si
        movw    %cs, %si                // tiny model: CS is our data segment
        movw    %si, %ds
        movw    regsPointer, %si
        popw    REGISTERS_SI(%si)
        popw    REGISTERS_DS(%si)
        popw    REGISTERS_FLAGS(%si)
        movw    stackBeforeInterrupt, %sp
        movw    %ax, REGISTERS_AX(%si)
        movw    %bx, REGISTERS_BX(%si)
        movw    %cx, REGISTERS_CX(%si)
        movw    %dx, REGISTERS_DX(%si)
        movw    %di, REGISTERS_DI(%si)
        movw    %bp, REGISTERS_BP(%si)
        movw    %es, REGISTERS_ES(%si)
        popw    %es
        popw    %ds
        popw    %di
        popw    %si
        ret

// void platform::execProgram(const char* programName /* AX */, ExecParameterBlock& block /* DX */,
//                            Registers& regs /* CX */)
// INT 21h AX=4B00h. DOS 2 returns from EXEC with every register but CS:IP destroyed: the
// stack pointer and the record's address are kept in storage reached through CS, and the
// stack is restored with interrupts disabled.
        .section .text.platformExecProgram, "ax"
        .globl  _ZN8platform11execProgramEPKcRNS_18ExecParameterBlockERNS_9RegistersE
_ZN8platform11execProgramEPKcRNS_18ExecParameterBlockERNS_9RegistersE:
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %es
        movw    %cx, execRegsPointer
        movw    %dx, %bx                // ES:BX the parameter block
        movw    %ax, %dx                // DS:DX the program name
        movw    %ss, execSavedSs
        movw    %sp, execSavedSp
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:execSavedSs, %ss
        movw    %cs:execSavedSp, %sp
        sti
        pushf
        movw    %cs, %cx
        movw    %cx, %ds
        movw    execRegsPointer, %si
        popw    REGISTERS_FLAGS(%si)
        movw    %ax, REGISTERS_AX(%si)
        popw    %es
        popw    %ds
        popw    %di
        popw    %si
        cld
        ret

        // Each is set before it is read, so they live in bss, which the file does not hold.
        .section .bss.platformInterrupt, "aw", @nobits
        .balign 2
regsPointer:
        .skip   2
stackBeforeInterrupt:
        .skip   2

        .section .bss.platformExecProgram, "aw", @nobits
        .balign 2
execRegsPointer:
        .skip   2
execSavedSp:
        .skip   2
execSavedSs:
        .skip   2

        .section .note.GNU-stack, "", @progbits
