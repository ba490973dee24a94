// The platform functions of far memory, ports, the processor probes, process end and the
// restart jump, for translated code, under their C++ names (platform.h), so that the
// translator reads their arguments from the names: arguments in AX, DX, CX and the word
// msp430_r15 (r12 to r15), the result in AX with a byte result zero-extended. Each routine
// keeps SI, DI, DS and ES (ES = DS: it comes back from DS).
        .arch   i8086
        .code16

// uint8_t platform::peekByte(uint16_t segment /* AX */, uint16_t offset /* DX */)
        .section .text.platform_peekByte, "ax"
        .globl  _ZN8platform8peekByteEtt
_ZN8platform8peekByteEtt:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %es:(%bx), %al
        movb    $0, %ah
        pushw   %ds
        popw    %es
        ret

// uint16_t platform::peekWord(uint16_t segment /* AX */, uint16_t offset /* DX */)
// Byte by byte, so that offset FFFFh wraps within the segment on every processor.
        .section .text.platform_peekWord, "ax"
        .globl  _ZN8platform8peekWordEtt
_ZN8platform8peekWordEtt:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %es:(%bx), %al
        incw    %bx
        movb    %es:(%bx), %ah
        pushw   %ds
        popw    %es
        ret

// void platform::pokeByte(uint16_t segment /* AX */, uint16_t offset /* DX */,
//                         uint8_t value /* CL */)
        .section .text.platform_pokeByte, "ax"
        .globl  _ZN8platform8pokeByteEtth
_ZN8platform8pokeByteEtth:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %cl, %es:(%bx)
        pushw   %ds
        popw    %es
        ret

// void platform::pokeWord(uint16_t segment /* AX */, uint16_t offset /* DX */,
//                         uint16_t value /* CX */)
        .section .text.platform_pokeWord, "ax"
        .globl  _ZN8platform8pokeWordEttt
_ZN8platform8pokeWordEttt:
        movw    %ax, %es
        movw    %dx, %bx
        movb    %cl, %es:(%bx)
        incw    %bx
        movb    %ch, %es:(%bx)
        pushw   %ds
        popw    %es
        ret

// uint16_t platform::scanForByte(uint16_t segment /* AX */, uint16_t offset /* DX */,
//                                uint16_t count /* CX */, uint8_t value /* msp430_r15 */)
// The offset of the first byte equal to value, or offset + count.
        .section .text.platform_scanForByte, "ax"
        .globl  _ZN8platform11scanForByteEttth
_ZN8platform11scanForByteEttth:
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

// uint8_t platform::inPort(uint16_t port /* AX */)
        .section .text.platform_inPort, "ax"
        .globl  _ZN8platform6inPortEt
_ZN8platform6inPortEt:
        xchgw   %ax, %dx
        inb     %dx, %al
        movb    $0, %ah
        ret

// void platform::outPort(uint16_t port /* AX */, uint8_t value /* DL */)
        .section .text.platform_outPort, "ax"
        .globl  _ZN8platform7outPortEth
_ZN8platform7outPortEth:
        xchgw   %ax, %dx
        outb    %al, %dx
        ret

// bool platform::shiftCountUnmasked(): 1 shifted left by CL = 32. The 8086 and 8088 shift 32
// times and leave 0; from the 80186 on the count is masked to 0 and the 1 stays.
        .section .text.platform_shiftCountUnmasked, "ax"
        .globl  _ZN8platform18shiftCountUnmaskedEv
_ZN8platform18shiftCountUnmaskedEv:
        movw    $1, %ax
        movb    $32, %cl
        shlb    %cl, %al
        xorb    $1, %al
        ret

// bool platform::nestedTaskFlagKept(): FLAGS bit 14 set, read back; the flags are left as they
// were.
        .section .text.platform_nestedTaskFlagKept, "ax"
        .globl  _ZN8platform18nestedTaskFlagKeptEv
_ZN8platform18nestedTaskFlagKeptEv:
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

// [[noreturn]] void platform::terminate(uint8_t exitCode /* AL */): INT 21h function 4Ch. DOS 1
// has none and returns from it: INT 20h then ends the process (CS is the PSP).
// [[noreturn]] void platform::terminatePlain(): INT 20h.
        .section .text.platform_terminate, "ax"
        .globl  _ZN8platform9terminateEh, _ZN8platform14terminatePlainEv
_ZN8platform9terminateEh:
        movb    $0x4C, %ah
        int     $0x21
_ZN8platform14terminatePlainEv:
        int     $0x20
1:      jmp     1b

// [[noreturn]] void platform::restart(): the reset entry.
        .section .text.platform_restart, "ax"
        .globl  _ZN8platform7restartEv
_ZN8platform7restartEv:
        ljmp    $0xF000, $0xFFF0

        .section .note.GNU-stack, "", @progbits
