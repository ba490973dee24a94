// The one interrupt call of the DOS side (with a way in that sets DS:DX to a buffer first), and
// EXEC.
//
// Both take their arguments in registers, the regparm(3) convention that the C++ code is
// compiled with (first argument in EAX, second in EDX, third in ECX): the declarations in
// platform.cpp say so explicitly. That is smaller than stack arguments (no pushes and pops at
// every call site, no stack loads here) and it is the convention of all the rest of the program.
// Both preserve every register and return nothing.
        .code16gcc
        .text

// void dosCallWithBuffer(platform::Registers* regs /* EAX */, void* buffer /* EDX */)
// INT 21h with DS:DX the buffer in our segment, on as dosInterrupt.
        .globl  dosCallWithBuffer
dosCallWithBuffer:
        movw    %ds, 16(%eax)
        movw    %dx, 6(%eax)
        movl    %eax, %edx
        movb    $0x21, %al

// void dosInterrupt(uint8_t number /* AL */, platform::Registers* regs /* EDX */)
// Registers record: ax bx cx dx si di bp es ds flags, 16 bits each. The carry goes in from the
// record's flags, so that a caller can preset it and a service that does not exist (and
// leaves the flags alone) reads as failure.
        .globl  dosInterrupt
dosInterrupt:
        pushal
        pushw   %ds
        pushw   %es
        movb    %al, interruptNumber
        movl    %edx, %esi
        movl    %edx, regsPointer
        jmp     1f                      // leave the patched instruction out of the prefetch queue
1:      btw     $0, 18(%esi)            // the carry goes in as the record has it; nothing
                                        // below changes it
        movw    0(%esi), %ax
        movw    2(%esi), %bx
        movw    4(%esi), %cx
        movw    6(%esi), %dx
        movw    10(%esi), %di
        movw    12(%esi), %bp
        movw    14(%esi), %es
        movl    %esp, stackBeforeInterrupt
        pushw   16(%esi)
        movw    8(%esi), %si
        popw    %ds
        .byte   0xCD                    // int imm8
interruptNumber:
        .byte   0
        pushfw
        pushw   %ds
        pushw   %si
        movw    %ss, %si                // tiny model: SS is our data segment
        movw    %si, %ds
        movl    regsPointer, %esi
        popw    8(%esi)
        popw    16(%esi)
        popw    18(%esi)
        movl    stackBeforeInterrupt, %esp  // INT 25h and 26h leave the caller's flags behind
        movw    %ax, 0(%esi)
        movw    %bx, 2(%esi)
        movw    %cx, 4(%esi)
        movw    %dx, 6(%esi)
        movw    %di, 10(%esi)
        movw    %bp, 12(%esi)
        movw    %es, 14(%esi)
        popw    %es
        popw    %ds
        popal
        retl

// void dosExec(const char* name /* EAX */, platform::ExecParameterBlock* block /* EDX */,
//              platform::Registers* regs /* ECX */)
// INT 21h AX=4B00h. DOS 2 returns from EXEC with every register but CS:IP destroyed, so the
// stack is kept in code-segment storage and restored with interrupts disabled.
        .globl  dosExec
dosExec:
        pushal
        pushw   %ds
        pushw   %es
        movl    %ecx, regsPointer
        movl    %edx, %ebx              // ES:BX the parameter block
        movl    %eax, %edx              // DS:DX the program name
        movw    %ss, %cs:savedSs
        movl    %esp, %cs:savedSp
        movw    %ds, %ax
        movw    %ax, %es
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:savedSs, %ss
        movl    %cs:savedSp, %esp
        sti
        pushfw
        movw    %cs, %cx
        movw    %cx, %ds
        movl    regsPointer, %esi
        popw    18(%esi)
        movw    %ax, 0(%esi)
        popw    %es
        popw    %ds
        popal
        cld
        retl

        // Each is set before it is read, so they live in bss, which the file does not hold.
        .bss
regsPointer:
        .skip   4
stackBeforeInterrupt:
        .skip   4
savedSp:
        .skip   4
savedSs:
        .skip   2

        .section .note.GNU-stack, "", @progbits
