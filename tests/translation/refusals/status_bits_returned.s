; expect: 8: status register bits other than C and Z reach 'ret'
	.text
	.globl	f
	.type	f,@function
f:
	cmp	r12, r13
	mov	r2, r12
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
