// The purity check's own test: one instruction of each kind it must refuse, then a later
// processor's code between probe386_start and probe386_end, which it must leave out.
        .code16
        .section .text.fixture, "ax", @progbits
        .globl  fixture
fixture:
        shl     %ax                     // 8086: shift by 1 and by CL, jumps of -128..127,
        cbtw                            // CBW and CWD (Capstone 4 calls them CWDE and CDQ)
        cwtd
        shl     %cl, %ax
        jz      1f
        pushw   $3                      // 80186: push and imul with an immediate, shifts by an
        imul    $5, %ax, %bx            // immediate, pusha, enter/leave, bound, ins/outs
        shlw    $4, %ax
        pusha
        leave
        insb
        movzx   %al, %ax                // 80386: two-byte opcodes, size prefixes, FS and GS
        setc    %al
        movl    %eax, %ebx
        movw    %fs:(%bx), %ax
        jz      2f                      // a near conditional jump
1:      .skip   200, 0x90
2:      fld1                            // the 8087
probe386_start:
        movl    %eax, %ecx
        pushl   %eax
probe386_end:
        ret
