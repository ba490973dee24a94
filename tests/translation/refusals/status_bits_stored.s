; expect: 7: status register bits other than C and Z reach 'mov'
	.text
	.globl	f
	.type	f,@function
f:
	tst	r12
	mov	r2, 0(r13)
	ret
.Lfunc_end0:
	.size	f, .Lfunc_end0-f
