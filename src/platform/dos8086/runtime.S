// The compiler's helpers for translated code, and the words that hold MSP430 registers the
// 8086 has no room for. Each helper keeps the MSP430 EABI's semantics under the 8086 build's
// mapping: r12, r13, r14 are AX, DX, CX, r15 is the word msp430_r15; a 32-bit value in r12:r13
// is DX:AX, in r14:r15 is msp430_r15:CX; results in AX or DX:AX. A helper may change AX, BX,
// CX, DX, BP, the flags and msp430_r15; it keeps SI, DI and msp430_r4..msp430_r10.
// CS = DS = ES = SS and the direction flag is clear on entry and on return.
//
// Division by zero ends in the processor's divide-error interrupt, as in the 386 build.
// Signed division divides the magnitudes with DIV: the 8086's IDIV faults on a quotient of
// -32768, which later processors return.
        .code16
        .arch   i8086

// DX:AX = -DX:AX
        .macro  negate_dx_ax
        neg     %dx
        neg     %ax
        sbb     $0, %dx
        .endm

// A 32-bit shift of DX:AX by CX bits, one a step: the first word's shift, then the rotate
// through the carry of the other word.
        .macro  shift_dx_ax_by_cx shift, low, rotate, high
        jcxz    2f
1:      \shift \low
        \rotate \high
        loop    1b
2:      ret
        .endm

// The registers of the MSP430 that translated code keeps in memory.
        .section .bss.msp430_registers, "aw", @nobits
        .balign 2
        .globl  msp430_r4, msp430_r5, msp430_r6, msp430_r7, msp430_r8, msp430_r9, msp430_r10
        .globl  msp430_r11, msp430_r15
msp430_r4:  .skip 2
msp430_r5:  .skip 2
msp430_r6:  .skip 2
msp430_r7:  .skip 2
msp430_r8:  .skip 2
msp430_r9:  .skip 2
msp430_r10: .skip 2
msp430_r11: .skip 2
msp430_r15: .skip 2

// uint16_t __mspabi_mpyi(uint16_t a /* AX */, uint16_t b /* DX */): the low word of a * b
        .section .text.__mspabi_mpyi, "ax", @progbits
        .globl  __mspabi_mpyi
__mspabi_mpyi:
        mul     %dx
        ret

// uint32_t __mspabi_mpyl(uint32_t a /* DX:AX */, uint32_t b /* msp430_r15:CX */): the low
// doubleword of a * b, from three 16-bit products (the high words' product drops out)
        .section .text.__mspabi_mpyl, "ax", @progbits
        .globl  __mspabi_mpyl
__mspabi_mpyl:
        mov     %ax, %bx                // a's low word
        mov     %dx, %ax
        mul     %cx                     // a.high * b.low
        mov     %ax, %bp
        mov     msp430_r15, %ax
        mul     %bx                     // b.high * a.low
        add     %ax, %bp
        mov     %bx, %ax
        mul     %cx                     // a.low * b.low
        add     %bp, %dx
        ret

// uint16_t __mspabi_divu(uint16_t dividend /* AX */, uint16_t divisor /* DX */); the
// remainder is left in DX
        .section .text.__mspabi_divu, "ax", @progbits
        .globl  __mspabi_divu
__mspabi_divu:
        mov     %dx, %bx
        xor     %dx, %dx
        div     %bx
        ret

// uint16_t __mspabi_remu(uint16_t dividend /* AX */, uint16_t divisor /* DX */)
        .section .text.__mspabi_remu, "ax", @progbits
        .globl  __mspabi_remu
__mspabi_remu:
        call    __mspabi_divu
        xchg    %dx, %ax
        ret

// Signed 16-bit division of AX by DX: the magnitudes' quotient in AX, their remainder in DX;
// CX keeps the dividend's sign.
        .section .text.msp430_divi_magnitudes, "ax", @progbits
msp430_divi_magnitudes:
        mov     %dx, %bx
        mov     %ax, %cx
        or      %ax, %ax
        jns     1f
        neg     %ax
1:      or      %bx, %bx
        jns     2f
        neg     %bx
2:      xor     %dx, %dx
        div     %bx
        ret

// int16_t __mspabi_divi(int16_t dividend /* AX */, int16_t divisor /* DX */), rounded toward 0
        .section .text.__mspabi_divi, "ax", @progbits
        .globl  __mspabi_divi
__mspabi_divi:
        xor     %ax, %dx
        push    %dx                     // the quotient's sign
        xor     %ax, %dx
        call    msp430_divi_magnitudes
        pop     %bx
        or      %bx, %bx
        jns     1f
        neg     %ax
1:      ret

// int16_t __mspabi_remi(int16_t dividend /* AX */, int16_t divisor /* DX */): the remainder
// has the dividend's sign
        .section .text.__mspabi_remi, "ax", @progbits
        .globl  __mspabi_remi
__mspabi_remi:
        call    msp430_divi_magnitudes
        xchg    %dx, %ax
        or      %cx, %cx
        jns     1f
        neg     %ax
1:      ret

// uint32_t __mspabi_divul(uint32_t dividend /* DX:AX */, uint32_t divisor /* msp430_r15:CX */);
// the remainder is left in BX:CX. A divisor below 10000h takes two DIVs; a larger one leaves
// a quotient below 10000h, found bit by bit over the dividend's low word.
        .section .text.__mspabi_divul, "ax", @progbits
        .globl  __mspabi_divul
__mspabi_divul:
        mov     msp430_r15, %bp
        or      %bp, %bp
        jnz     2f
        mov     %ax, %bx
        mov     %dx, %ax
        xor     %dx, %dx
        div     %cx                     // the quotient's high word
        xchg    %ax, %bx
        div     %cx                     // its low word; the remainder in DX
        mov     %dx, %cx
        mov     %bx, %dx
        xor     %bx, %bx
        ret
        // The remainder BX:DX starts as the dividend's high word, which is below the divisor;
        // each step shifts the next dividend bit in and the quotient bit into AX.
2:      push    %di
        xor     %bx, %bx
        mov     $16, %di
3:      shl     %ax
        rcl     %dx
        rcl     %bx
        jc      4f                      // 33 bits: above any divisor
        cmp     %bp, %bx
        jb      5f
        ja      4f
        cmp     %cx, %dx
        jb      5f
4:      sub     %cx, %dx
        sbb     %bp, %bx
        inc     %ax
5:      dec     %di
        jnz     3b
        pop     %di
        mov     %dx, %cx
        xor     %dx, %dx
        ret

// uint32_t __mspabi_remul(uint32_t dividend /* DX:AX */, uint32_t divisor /* msp430_r15:CX */)
        .section .text.__mspabi_remul, "ax", @progbits
        .globl  __mspabi_remul
__mspabi_remul:
        call    __mspabi_divul
        mov     %cx, %ax
        mov     %bx, %dx
        ret

// Signed 32-bit division of DX:AX by msp430_r15:CX through __mspabi_divul on the magnitudes:
// the quotient in DX:AX, the remainder in BX:CX.
        .section .text.msp430_divli_magnitudes, "ax", @progbits
msp430_divli_magnitudes:
        or      %dx, %dx
        jns     1f
        negate_dx_ax
1:      cmpw    $0, msp430_r15
        jge     2f
        negw    msp430_r15
        neg     %cx
        sbbw    $0, msp430_r15
2:      jmp     __mspabi_divul

// int32_t __mspabi_divli(int32_t dividend /* DX:AX */, int32_t divisor /* msp430_r15:CX */),
// rounded toward 0
        .section .text.__mspabi_divli, "ax", @progbits
        .globl  __mspabi_divli
__mspabi_divli:
        mov     msp430_r15, %bx
        xor     %dx, %bx
        push    %bx                     // the quotient's sign
        call    msp430_divli_magnitudes
        pop     %bx
        or      %bx, %bx
        jns     1f
        negate_dx_ax
1:      ret

// int32_t __mspabi_remli(int32_t dividend /* DX:AX */, int32_t divisor /* msp430_r15:CX */):
// the remainder has the dividend's sign
        .section .text.__mspabi_remli, "ax", @progbits
        .globl  __mspabi_remli
__mspabi_remli:
        push    %dx                     // the dividend's sign
        call    msp430_divli_magnitudes
        mov     %cx, %ax
        mov     %bx, %dx
        pop     %bx
        or      %bx, %bx
        jns     1f
        negate_dx_ax
1:      ret

// uint32_t __mspabi_srll(uint32_t value /* DX:AX */, uint16_t count /* CX */), and the
// arithmetic and left shifts below: count 0 to 31. (clang 14 shifts a 16-bit value by a
// variable count in a loop of its own: there are no __mspabi_srli, srai or slli calls.)
        .section .text.__mspabi_srll, "ax", @progbits
        .globl  __mspabi_srll
__mspabi_srll:
        shift_dx_ax_by_cx shr, %dx, rcr, %ax

        .section .text.__mspabi_sral, "ax", @progbits
        .globl  __mspabi_sral
__mspabi_sral:
        shift_dx_ax_by_cx sar, %dx, rcr, %ax

        .section .text.__mspabi_slll, "ax", @progbits
        .globl  __mspabi_slll
__mspabi_slll:
        shift_dx_ax_by_cx shl, %ax, rcl, %dx

// void* memset(void* destination /* AX */, int value /* DX */, size_t count /* CX */)
        .section .text.memset, "ax", @progbits
        .globl  memset
memset:
        push    %di
        mov     %ax, %di
        xchg    %ax, %dx
        rep stosb
        xchg    %ax, %dx
        pop     %di
        ret

// void* memcpy(void* destination /* AX */, const void* source /* DX */, size_t count /* CX */)
        .section .text.memcpy, "ax", @progbits
        .globl  memcpy
memcpy:
        push    %si
        push    %di
        mov     %ax, %di
        mov     %dx, %si
        rep movsb
        pop     %di
        pop     %si
        ret

// void* memmove(void* destination /* AX */, const void* source /* DX */, size_t count /* CX */):
// backwards where the destination starts inside the source
        .section .text.memmove, "ax", @progbits
        .globl  memmove
memmove:
        push    %si
        push    %di
        mov     %ax, %di
        mov     %dx, %si
        cmp     %si, %di
        jbe     1f
        add     %cx, %dx
        cmp     %dx, %di
        jae     1f
        add     %cx, %si
        dec     %si
        add     %cx, %di
        dec     %di
        std
        rep movsb
        cld
        jmp     2f
1:      rep movsb
2:      pop     %di
        pop     %si
        ret

// int memcmp(const void* left /* AX */, const void* right /* DX */, size_t count /* CX */):
// -1, 0 or 1 as the first differing byte of left is below or above right's
        .section .text.memcmp, "ax", @progbits
        .globl  memcmp
memcmp:
        push    %si
        push    %di
        mov     %ax, %si
        mov     %dx, %di
        xor     %ax, %ax
        jcxz    1f
        repe cmpsb
        je      1f
        sbb     %ax, %ax
        or      $1, %al
1:      pop     %di
        pop     %si
        ret

        .section .note.GNU-stack, "", @progbits
