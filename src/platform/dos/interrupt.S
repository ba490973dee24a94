// The one interrupt call of the DOS side, and EXEC.
        .code16gcc
        .text

// void dosInterrupt(uint32_t number, platform::Registers* regs)   (cdecl)
// Registers record: ax bx cx dx si di bp es ds flags, 16 bits each.
        .globl  dosInterrupt
dosInterrupt:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %eax          // 32 (pushal) + 4 (ds, es) + 4 (return address)
        movb    %al, interruptNumber
        movl    44(%esp), %esi
        movl    %esi, regsPointer
        jmp     1f                      // leave the patched instruction out of the prefetch queue
1:      movw    0(%esi), %ax
        movw    2(%esi), %bx
        movw    4(%esi), %cx
        movw    6(%esi), %dx
        movw    10(%esi), %di
        movw    12(%esi), %bp
        movw    14(%esi), %es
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

// void dosExec(const char* name, platform::ExecParameterBlock* block, platform::Registers* regs)
// INT 21h AX=4B00h. DOS 2 returns from EXEC with every register but CS:IP destroyed, so the
// stack is kept in code-segment storage and restored with interrupts disabled.
        .globl  dosExec
dosExec:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %edx
        movl    44(%esp), %ebx
        movl    48(%esp), %esi
        movl    %esi, regsPointer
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

        .data
regsPointer:
        .long   0
savedSp:
        .long   0
savedSs:
        .word   0

        .section .note.GNU-stack, "", @progbits
