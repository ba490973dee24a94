; expect: 6: unknown operand '@r12++'
	.text
	.globl	f
	.type	f,@function
f:
	mov	@r12++, r13
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
