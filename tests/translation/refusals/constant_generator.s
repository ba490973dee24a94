; expect: 6: unknown addressing mode for 'mov'
	.text
	.globl	f
	.type	f,@function
f:
	mov	r3, r12
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
