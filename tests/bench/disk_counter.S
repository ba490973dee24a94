// BENCH I leaves this INT 13h hook resident: it counts the sectors that reads (AH = 02h) ask
// the BIOS for, in a 32-bit counter beside it, and goes on to the BIOS. BENCH T finds the
// counter through the INT 13h vector: the resident copy has the same layout as every BENCH.
        .code16
        .text
        .globl  diskHook, sectorsRead, savedDiskVector
diskHook:
        cmpb    $0x02, %ah
        jne     1f
        pushw   %ax
        xorb    %ah, %ah
        addw    %ax, %cs:sectorsRead
        adcw    $0, %cs:sectorsRead+2
        popw    %ax
1:      ljmp    *%cs:savedDiskVector

        .data
sectorsRead:
        .long   0
savedDiskVector:
        .long   0

        .section .note.GNU-stack, "", @progbits
