// Far memory, ports, the processor probes, process end and the restart jump, for translated code:
// arguments in AX, DX, CX and the word msp430_r15 (r12 to r15), the result in AX with a byte
// result zero-extended. Each routine keeps SI, DI, DS and ES (ES = DS: it comes back from DS).
        .arch   i8086
        .code16

// uint8_t farPeekByte(uint16_t segment /* AX */, uint16_t offset /* DX */)
        .section .text.farPeekByte, "ax"
        .globl  farPeekByte
farPeekByte:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %es:(%bx), %al
        movb    $0, %ah
        pushw   %ds
        popw    %es
        ret

// uint16_t farPeekWord(uint16_t segment /* AX */, uint16_t offset /* DX */)
// Byte by byte, so that offset FFFFh wraps within the segment on every processor.
        .section .text.farPeekWord, "ax"
        .globl  farPeekWord
farPeekWord:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %es:(%bx), %al
        incw    %bx
        movb    %es:(%bx), %ah
        pushw   %ds
        popw    %es
        ret

// void farPokeByte(uint16_t segment /* AX */, uint16_t offset /* DX */, uint8_t value /* CL */)
        .section .text.farPokeByte, "ax"
        .globl  farPokeByte
farPokeByte:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %cl, %es:(%bx)
        pushw   %ds
        popw    %es
        ret

// void farPokeWord(uint16_t segment /* AX */, uint16_t offset /* DX */, uint16_t value /* CX */)
        .section .text.farPokeWord, "ax"
        .globl  farPokeWord
farPokeWord:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %cl, %es:(%bx)
        incw    %bx
        movb    %ch, %es:(%bx)
        pushw   %ds
        popw    %es
        ret

// uint16_t farScanForByte(uint16_t segment /* AX */, uint16_t offset /* DX */,
//                         uint16_t count /* CX */, uint8_t value /* msp430_r15 */)
// The offset of the first byte equal to value, or offset + count.
        .section .text.farScanForByte, "ax"
        .globl  farScanForByte
farScanForByte:
        pushw   %di
        movw    %ax, %es
        movw    %dx, %di
        movb    msp430_r15, %al
        jcxz    1f                      // nothing to scan: DI is offset + 0
        repne scasb
        jne     1f                      // not found: DI is offset + count
        decw    %di                     // found: DI is one past it
1:      movw    %di, %ax
        popw    %di
        pushw   %ds
        popw    %es
        ret

// uint8_t portIn(uint16_t port /* AX */)
        .section .text.portIn, "ax"
        .globl  portIn
portIn:
        xchgw   %ax, %dx
        inb     %dx, %al
        movb    $0, %ah
        ret

// void portOut(uint16_t port /* AX */, uint8_t value /* DL */)
        .section .text.portOut, "ax"
        .globl  portOut
portOut:
        xchgw   %ax, %dx
        outb    %al, %dx
        ret

// bool shiftCountUnmasked(): 1 shifted left by CL = 32. The 8086 and 8088 shift 32 times and
// leave 0; from the 80186 on the count is masked to 0 and the 1 stays.
        .section .text.shiftCountUnmasked, "ax"
        .globl  shiftCountUnmasked
shiftCountUnmasked:
        movw    $1, %ax
        movb    $32, %cl
        shlb    %cl, %al
        xorb    $1, %al
        ret

// bool nestedTaskFlagKept(): FLAGS bit 14 set, read back; the flags are left as they were.
        .section .text.nestedTaskFlagKept, "ax"
        .globl  nestedTaskFlagKept
nestedTaskFlagKept:
        pushf
        pushf
        popw    %ax
        orb     $0x40, %ah
        pushw   %ax
        popf
        pushf
        popw    %ax
        popf
        rolw    $1, %ax                 // bit 14 to bit 0
        rolw    $1, %ax
        andw    $1, %ax
        ret

// [[noreturn]] void terminateProcess(uint8_t exitCode /* AL */): INT 21h function 4Ch. DOS 1
// has none and returns from it: INT 20h then ends the process (CS is the PSP).
// [[noreturn]] void terminatePlainProcess(): INT 20h.
        .section .text.terminateProcess, "ax"
        .globl  terminateProcess, terminatePlainProcess
terminateProcess:
        movb    $0x4C, %ah
        int     $0x21
terminatePlainProcess:
        int     $0x20
1:      jmp     1b

// [[noreturn]] void restartMachine(): the reset entry.
        .section .text.restartMachine, "ax"
        .globl  restartMachine
restartMachine:
        ljmp    $0xF000, $0xFFF0

        .section .note.GNU-stack, "", @progbits
